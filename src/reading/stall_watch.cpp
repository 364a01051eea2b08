// Stalls of the numbered readers, told in the log instead of waiting in silence.
#include "reading/stall_watch.hpp"

#include <filesystem>

#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace varnok::reading {

// Finds why a numbered reader waiting on file `number` is stuck, and limits how often the line
// that says so is repeated. stallCause checks the AIR folder first with folderProblem, then lists
// it through numberedFiles for the lowest later number; no cause means the file may simply not be
// written yet. StallWatch keeps the last line told and when it was told, so tell and missing
// repeat an unchanged line only after kRepeat. It also remembers a folder stall, so folderBack can
// announce the recovery once. clear, or a tell with no cause, forgets the last line, so the next
// stall is told at once.
std::optional<std::string> folderProblem(const std::string& folder) {
    std::error_code ec;
    if (folder.empty()) return "no AIR folder is set in the company settings";
    const auto path = platform::pathOf(folder);
    // With `ec` the checks do not throw: a file-system error reads as false, so a folder that
    // cannot be queried is reported as not existing.
    if (!std::filesystem::exists(path, ec)) {
        const auto mapped = platform::mappedDriveWarning(folder);
        // The mapped-drive hint, when the platform gives one, is appended in parentheses.
        return "the AIR folder " + folder + " does not exist" + (mapped ? " (" + *mapped + ")" : std::string());
    }
    if (!std::filesystem::is_directory(path, ec)) return "the AIR folder " + folder + " is not a folder";
    if (!platform::folderReadable(folder)) {
        return "the AIR folder " + folder + " cannot be read by " + platform::currentUser();
    }
    return std::nullopt;
}

namespace {

// Calls `each` with the number of every file in the AIR folder named as the sequence names them.
template <class F>
void numberedFiles(const core::CompanySettings& settings, F each) {
    const std::string& prefix = settings.GenAirfileFormat;
    const std::string& suffix = settings.GenAirFileSuffix;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(platform::pathOf(settings.GenAirFilePath), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = platform::textOf(it->path().filename());
        // The name must be longer than prefix and suffix together, so at least one character sits
        // between them.
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        // At most nine digits, so std::stoi cannot overflow an int; leading zeros pass, so "007"
        // gives 7.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        each(std::stoi(digits));
    }
}

}  // namespace

std::optional<int> laterFileWaiting(const core::CompanySettings& settings, int number) {
    std::optional<int> lowest;
    numberedFiles(settings, [&](int n) {
        // Example: number 5 with files 9, 7 and 3 gives 7.
        if (n > number && (!lowest || n < *lowest)) lowest = n;
    });
    return lowest;
}

int laterFilesWaiting(const core::CompanySettings& settings, int number) {
    int count = 0;
    numberedFiles(settings, [&](int n) { count += n > number ? 1 : 0; });
    return count;
}

std::optional<std::string> StallWatch::say(std::string line, Clock::time_point now) {
    // Only an unchanged line is held back; a different cause is said at once and restarts the
    // clock.
    if (line == last_ && now - saidAt_ < kRepeat) return std::nullopt;
    last_ = line;
    saidAt_ = now;
    return line;
}

std::optional<Stall> stallCause(const core::CompanySettings& settings, int number) {
    // The folder comes first: a folder that cannot be listed shows no later files and would hide
    // the stall.
    if (auto problem = folderProblem(settings.GenAirFilePath)) {
        return Stall{Stall::Kind::Folder, *problem + "; nothing can be read"};
    }
    if (const auto later = laterFileWaiting(settings, number)) {
        return Stall{Stall::Kind::FileMissing,
                     "file " + std::to_string(number) + " is missing while file " + std::to_string(*later) +
                         " and perhaps others wait; reading stays at " + std::to_string(number) +
                         " until it arrives or its number is set by hand"};
    }
    return std::nullopt;
}

std::optional<std::string> StallWatch::tell(const std::optional<Stall>& cause, Clock::time_point now) {
    lastWasFolder_ = cause && cause->kind == Stall::Kind::Folder;
    if (lastWasFolder_) folderDown_ = true;
    if (cause) return say(cause->text, now);
    // No cause: forgetting the last line makes the next stall be told at once, as clear() does.
    last_.clear();
    return std::nullopt;
}

std::optional<std::string> StallWatch::folderBack(const std::string& folder) {
    // Fires once per outage, and only after a cause other than the folder's, or none, has been
    // told since.
    if (!folderDown_ || lastWasFolder_) return std::nullopt;
    folderDown_ = false;
    return "the AIR folder " + folder + " can be read again; reading goes on";
}

std::optional<std::string> StallWatch::missing(const core::CompanySettings& settings, int number,
                                               Clock::time_point now) {
    return tell(stallCause(settings, number), now);
}

}  // namespace varnok::reading
