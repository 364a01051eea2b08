// The program's own process: where its file is, starting another program in its place, and
// where its standard error goes.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace varnok::platform {

// The running program's own file; empty when the system cannot tell.
std::filesystem::path selfPath();

// Replaces this process with `program`, given the same arguments (Windows starts it, and this
// process then ends). Returns an empty text when it did, else the reason it could not.
std::string runInstead(const std::filesystem::path& program, char** argv);

// The window's program, beside this one: varnok-reader-window on Linux, varnok-window.exe on
// Windows.
std::string windowProgramName();

// True when a desktop is there to show a window on.
bool hasDisplay();

// The local time of day and date for a moment (the system's time zone).
std::tm localTime(std::time_t moment);

// True while standard error is the stream systemd connected to the journal.
bool stderrIsTheJournal();

// The program's arguments as UTF-8 texts. Windows hands main() its arguments in the local code
// page, where an Arabic folder name is lost; they are taken from the wide command line there.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// An environment variable as UTF-8; empty when it is not set.
std::string environmentVariable(const char* name);

}  // namespace varnok::platform
