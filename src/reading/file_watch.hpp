// When a numbered file is complete: its last line is the record's end line, and its size and
// modification time stayed the same between two looks far enough apart by this program's
// own clock. A file whose modification time lies far enough in the past needs no second
// look; one dated in the future (a machine whose clock is off) is judged by the two looks
// alone and never blocks the sequence.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace varnok::reading {

class FileWatch {
public:
    enum class Verdict {
        Waiting,     // changed since the last look, or not yet settled, or settled without its end line
        Complete,    // read it
        Incomplete,  // settled, no end line, and unchanged for incomplete_after: flag it
        Unreadable,  // this program may not read it: an outage of the file system, not the file's fault
    };
    using Clock = std::chrono::steady_clock;

    Verdict look(const std::string& path, double settleSeconds, double incompleteAfter,
                 Clock::time_point now = Clock::now());

    // Seconds since the file last changed, as far as this watch has seen.
    double unchangedFor(Clock::time_point now = Clock::now()) const;
    // Why the last look found the file Unreadable: the path, the error and who this program runs as.
    const std::string& problem() const noexcept { return problem_; }

private:
    std::string path_;
    std::uintmax_t size_ = 0;
    std::int64_t mtime_ = 0;
    Clock::time_point changedAt_{};
    std::string problem_;
};

// True when the last line of the file (blanks and line breaks aside) is "ENDX" or "END".
// Throws platform::FileFault when the file's end cannot be read.
bool endsWithEndLine(const std::string& path);

}  // namespace varnok::reading
