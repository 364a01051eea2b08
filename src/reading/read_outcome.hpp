// What one read did, for the log line and the exit status of the command-line verbs.
#pragma once

#include <optional>
#include <string>

#include "reading/stall_watch.hpp"

namespace varnok::reading {

struct ReadOutcome {
    enum class Result {
        NoFile,      // the next number's file is not there (or the reader could not start)
        NotSettled,  // the file is there but still being written
        Read,        // the file was read (its tickets posted as far as posting took them)
        Stopped,     // an excluded carrier ended the read quietly
        Failed,      // a fault of the file ended the read; it is consumed with a "Reader Error" row
        Outage,      // the database or the file system failed: nothing consumed, read again later
        Refused,     // another reader holds this database
    };
    Result result = Result::NoFile;
    int fileNumber = 0;
    std::string path;
    std::string kind;  // "sale", "refund", "void", "ET", "BT", "RF-sale"
    int ticketsPosted = 0;
    int ticketsSkipped = 0;  // found in the books from an earlier, interrupted read of the file
    int ticketsInBooks = 0;  // handed to the posting, which found them in the books (a file read again)
    bool reread = false;     // an earlier read of this number was interrupted
    std::string ticket;      // carrier-ticket of the ticket in hand when it failed
    std::string error;
    // The field a conversion failed on, when the error named one, and the error without it: the
    // "Reader Error" row reads "AirFare: '12.5x' is not a valid amount", field first, since the
    // trace keeps only its first 25 characters.
    std::string errorField;
    std::string errorDetail;
    std::string waitingFor;        // why a file that is there is not read yet
    bool waitingToSettle = false;  // a second look after settle_seconds may read it
    bool fileOutage = false;       // an Outage of the file (this user may not read it), not of the database
    bool setupMissing = false;     // an Outage that is a setup step left undone (a table of ours is missing)
    double unchangedSeconds = 0;   // NotSettled: how long the file has stood unchanged
    std::optional<Stall> stalled;  // NoFile: why reading cannot move (no AIR folder, a number missing)
    // The foreign-transaction reader's word for its status label: the file number once the
    // file is found, then the last ticket its posting reached ("NW = 235-1234567890").
    std::string foreignLabel;

    bool consumedAFile() const noexcept {
        return result == Result::Read || result == Result::Stopped || result == Result::Failed;
    }
};

}  // namespace varnok::reading
