// What one read did, for the log line and the exit status of the command-line verbs.
#pragma once

#include <string>

namespace varnok::reading {

struct ReadOutcome {
    enum class Result {
        NoFile,      // the next number's file is not there (or the reader could not start)
        NotSettled,  // the file is there but still being written
        Read,        // the file was read (its tickets posted as far as posting took them)
        Stopped,     // an excluded carrier ended the read quietly
        Failed,      // a conversion or database error ended the read
    };
    Result result = Result::NoFile;
    int fileNumber = 0;
    std::string path;
    std::string kind;  // "sale", "refund", "void", "ET", "BT", "RF-sale"
    int ticketsPosted = 0;
    std::string ticket;  // carrier-ticket of the ticket in hand when it failed
    std::string error;

    bool consumedAFile() const noexcept {
        return result == Result::Read || result == Result::Stopped || result == Result::Failed;
    }
};

}  // namespace varnok::reading
