// The reader's state in one line.
#include "app/health_line.hpp"

namespace varnok::app {
namespace {

// Truncates to whole seconds and keeps two units at most. 3725 s gives "1 h 2 min", 90 s gives "1
// min" and 59.9 s gives "59 s".
std::string duration(double seconds) {
    const long whole = static_cast<long>(seconds);
    if (whole >= 3600) return std::to_string(whole / 3600) + " h " + std::to_string(whole % 3600 / 60) + " min";
    if (whole >= 60) return std::to_string(whole / 60) + " min";
    return std::to_string(whole) + " s";
}

}  // namespace

// Every read that is not an outage or refusal replaces both the stall and the held-back text, so
// an old trouble clears as soon as a read no longer reports it.
void HealthLine::add(const reading::ReadOutcome& read) {
    using Result = reading::ReadOutcome::Result;
    // An outage says nothing of the folder or the file: what was seen before stands.
    if (read.result == Result::Outage || read.result == Result::Refused) return;
    // A stall is kept only from a NoFile result; any other result clears it.
    stalled_ = read.result == Result::NoFile ? read.stalled : std::nullopt;
    held_.clear();
    // A file is told as held back only when it is not settled, not merely waiting to settle, and
    // unchanged for at least 60 s. File 12 unchanged for 75 s gives "file 12 incomplete for 1 min
    // (no end line yet)".
    if (read.result == Result::NotSettled && !read.waitingToSettle && read.unchangedSeconds >= kHeldAfterSeconds) {
        held_ = "file " + std::to_string(read.fileNumber) + " incomplete for " + duration(read.unchangedSeconds) +
                " (no end line yet)";
    }
    // Once a file is consumed, the number waited for is the next one. A read with a path waits on
    // that same file, and a read without one leaves the number unchanged.
    if (read.consumedAFile()) {
        lastRead_ = describe(read);
        waitingFor_ = read.fileNumber + 1;  // what the next read looks for
    } else if (!read.path.empty()) {
        waitingFor_ = read.fileNumber;
    }
}

// Picks one trouble by priority: an outage first, then a stall, then a held-back file. Any outage
// kind other than File, Settings or Setup is told as the database.
std::string HealthLine::trouble(const std::optional<PollingCycle::Outage>& outage) const {
    if (outage) {
        using Of = PollingCycle::Outage::Of;
        if (outage->of == Of::File) return "file cannot be read since " + outage->sinceClock + ": " + outage->what;
        if (outage->of == Of::Settings) return "no company settings since " + outage->sinceClock + ": " + outage->what;
        if (outage->of == Of::Setup) return "setup not finished: " + outage->what;
        return "database unreachable since " + outage->sinceClock + ": " + outage->what;
    }
    if (stalled_) return stalled_->text;
    return held_;
}

// Follows the same priority as trouble(), so the short label and the line always name the same
// hold.
Hold HealthLine::hold(const std::optional<PollingCycle::Outage>& outage) const {
    using Of = PollingCycle::Outage::Of;
    if (outage) {
        switch (outage->of) {
            case Of::File:
                return Hold::FileUnreadable;
            case Of::Settings:
                return Hold::NoSettings;
            case Of::Setup:
                return Hold::SetupMissing;
            case Of::Database:
                break;
        }
        // Database, and any kind not listed above, ends up here.
        return Hold::DatabaseOut;
    }
    if (stalled_) return stalled_->kind == reading::Stall::Kind::Folder ? Hold::AirFolder : Hold::FileMissing;
    return held_.empty() ? Hold::None : Hold::FileIncomplete;
}

// With no trouble or copies, the last read "X" and file 13 awaited, the line is "last: X; waiting
// for file 13". With a trouble "T" and copies "C" it becomes "T; C; last: X; ...".
std::string HealthLine::text(const std::optional<PollingCycle::Outage>& outage) const {
    std::string line = trouble(outage);
    // Copies are joined with "; " only when a trouble already stands before them.
    if (!copies_.empty()) line += (line.empty() ? "" : "; ") + copies_;
    if (!line.empty()) line += "; ";
    line += lastRead_.empty() ? "no file read yet" : "last: " + lastRead_;
    if (waitingFor_ >= 0) line += "; waiting for file " + std::to_string(waitingFor_);
    if (!node_.empty()) line += "; through " + node_;
    return line;
}

}  // namespace varnok::app
