// Says, at most every ten minutes, why a numbered reader is not moving: its folder is missing
// or unreadable, or the next number is missing while later files wait.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/company_settings.hpp"

namespace varnok::reading {

// Why a numbered reader cannot move, and the line that says so.
struct Stall {
    enum class Kind { Folder, FileMissing };  // the AIR folder cannot be listed; a number is missing
    Kind kind = Kind::FileMissing;
    std::string text;
};

class StallWatch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::minutes kRepeat{10};

    // Called when the file for `number` is not there. Returns a line worth logging, at most
    // once per kRepeat for the same cause.
    std::optional<std::string> missing(const core::CompanySettings& settings, int number,
                                       Clock::time_point now = Clock::now());
    // The same, for a cause already found with stallCause().
    std::optional<std::string> tell(const std::optional<Stall>& cause, Clock::time_point now = Clock::now());
    // The file is there again: the next stall is told at once.
    void clear() {
        last_.clear();
        lastWasFolder_ = false;
    }
    // Once, after the AIR folder was told missing or unreadable and is not so any more: the
    // line that says so, as the database's return is told.
    std::optional<std::string> folderBack(const std::string& folder);

private:
    bool folderDown_ = false;
    bool lastWasFolder_ = false;  // the last cause told was the folder's
    std::optional<std::string> say(std::string line, Clock::time_point now);
    std::string last_;
    Clock::time_point saidAt_{};
};

// Why the file for `number` not being there holds reading up, or nothing when it is simply not
// written yet: the AIR folder is missing or unreadable, or later files wait.
std::optional<Stall> stallCause(const core::CompanySettings& settings, int number);

// The AIR folder cannot be listed: why, or nothing when it can.
std::optional<std::string> folderProblem(const std::string& folder);
// The lowest number above `number` whose file is in the folder, if any.
std::optional<int> laterFileWaiting(const core::CompanySettings& settings, int number);
// How many files in the folder carry a number above `number`.
int laterFilesWaiting(const core::CompanySettings& settings, int number);

}  // namespace varnok::reading
