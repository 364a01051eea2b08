// What the reader is doing, in one line for the places people look: the service manager's
// status, the file `status` reads, the window's tray tooltip. Trouble comes first (an outage,
// an AIR folder that cannot be used, a file held back without its end line), then the last
// file read and the number waited for.
#pragma once

#include <optional>
#include <string>

#include "app/polling_cycle.hpp"
#include "reading/read_outcome.hpp"

namespace varnok::app {

// What holds reading up, named where it arises: the window's short label and the tray say it
// from this, never by reading the message.
enum class Hold {
    None,
    TimerStopped,    // the window's polling timer ("Ok" toggles it)
    ModeBox,         // a text in the window's mode box
    NoProfile,       // the profile could not be applied: no database
    AnotherReader,   // another reader holds the database's lease
    DatabaseOut,     // the database cannot be reached
    SetupMissing,    // a table of the program's own is missing: a setup step left undone
    NoSettings,      // the company settings cannot be read
    FileUnreadable,  // the next file is there and cannot be read
    AirFolder,       // the AIR folder is missing or cannot be listed
    FileMissing,     // the next number is missing while later files wait
    FileIncomplete,  // the next file has had no end line for a while
};

class HealthLine {
public:
    // A file unchanged this long without its end line is told as held back.
    static constexpr double kHeldAfterSeconds = 60;

    void add(const reading::ReadOutcome& read);
    // The trouble alone, empty when there is none; and what it is.
    std::string trouble(const std::optional<PollingCycle::Outage>& outage) const;
    Hold hold(const std::optional<PollingCycle::Outage>& outage) const;
    std::string text(const std::optional<PollingCycle::Outage>& outage) const;
    // Side effects that failed and wait to be tried again (the sub-agents' copies); they stand
    // beside whatever else the line says, until they go through.
    void setCopies(std::string trouble) { copies_ = std::move(trouble); }
    // The cluster's node the books go through; empty with one server, where it goes unsaid.
    void setNode(std::string node) { node_ = std::move(node); }

private:
    std::string copies_;
    std::string node_;
    std::string lastRead_;
    int waitingFor_ = -1;
    std::optional<reading::Stall> stalled_;  // the last look's reason the next file cannot come
    std::string held_;                       // the next file is there, without its end line, for a while
};

}  // namespace varnok::app
