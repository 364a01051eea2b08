// The unattended daemon: the polling cycle every 9.5 seconds until SIGTERM or SIGINT.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "app/polling_cycle.hpp"

namespace varnok::app {

inline constexpr std::chrono::milliseconds kTimer1Interval{9500};
// What to say when the lease lasts less than a cycle: between two cycles of an idle reader it
// lapses, and another reader may take the database without a word. Nothing when it is long enough.
std::optional<std::string> leaseShorterThanCycle(double leaseSeconds);
// How long a stop signal waits for the cycle in progress before the process ends regardless.
inline constexpr unsigned kStopGraceSeconds = 7;

// The daemon's status line, kept as a file in its state folder for `status`: the service's
// $STATE_DIRECTORY when it has one, else the folder the packages install (%ProgramData%\Varnok
// on Windows). The daemon writes it where the service manager gives it a state folder, and as
// the Windows service.
std::filesystem::path serviceStatusPath();
// The state folder itself, and whether this process keeps its state there (as a service, or
// given one by the service manager): a run by hand keeps nothing across runs.
std::filesystem::path stateFolder();
bool keepsState();
// The sub-agent copies that failed and wait to be tried again.
std::filesystem::path agentCopiesPath();
// How the line written at a clean stop begins.
inline constexpr const char* kStoppedMark = "stopped at ";

// Runs cycles until a stop signal arrives; the cycle in progress is finished first, if it
// finishes within kStopGraceSeconds. With
// watch_folder on, a file appearing in the AIR folder brings the next cycle forward (once it
// has had time to settle). Returns the process exit status.
// systemd is told READY, WATCHDOG and STATUS from each cycle, and STOPPING; SIGHUP reloads the
// reader options of reader.conf and logs what changed.
int runDaemon(Engine& engine, PollingCycle& cycle, const std::filesystem::path& profileDir, const std::string& mode);

}  // namespace varnok::app
