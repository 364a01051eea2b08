// What an unattended reader needs from the system around it: stop and reload requests
// (SIGTERM, SIGINT and SIGHUP on Linux; Ctrl-C, Ctrl-Break and the service's stop, shutdown
// and parameter-change controls on Windows), a wait that a request or a change in the AIR
// folder cuts short, and reports to the service manager (systemd, or the Windows Service
// Control Manager).
#pragma once

#include <spdlog/sinks/sink.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varnok::platform {

class StopRequests {
public:
    // Takes over the requests until destroyed. A stop that the reader does not honour within
    // `graceSeconds` (a cycle blocked on a server that stopped answering) ends the process: a
    // read cut off at any moment is read again at the next start.
    explicit StopRequests(unsigned graceSeconds);
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    enum class Event { Timeout, Stop, Reload, FolderChanged };
    // Waits at most `timeout` for a request or a change in the watched folder.
    Event wait(std::chrono::milliseconds timeout);
    bool stopRequested() const noexcept;

    // Looks for new files in `folder` as they come; false when the system cannot (the caller
    // then finds them at its next tick). An empty folder stops watching.
    bool watchFolder(const std::string& folder);

    // Asks for a stop as the service manager would (tests of the handling, and the Windows
    // service's control handler).
    static void requestStop();
    static void requestReload();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The reader as a Windows service. Linux has systemd's unit instead: there runAsService
// returns false and the other two throw std::runtime_error.
struct ServiceSettings {
    std::string name = "VarnokReader";
    std::string displayName = "Varnok Ticket Reader";
    std::string commandLine;  // the program and its arguments, quoted as the SCM runs them
    std::string account;      // empty: LocalSystem
    std::string password;     // the account's, when it is a user account
};
// Runs `body` as the service `name` when the Service Control Manager started this process,
// reporting start, running and stop to it; false (and `body` not run) otherwise.
bool runAsService(const std::string& name, const std::function<int()>& body, int& exitCode);
// True inside runAsService's body.
bool runningAsService();
// Registers the service (delayed automatic start, restarted after any failure, an Event Log
// source; an account given the right to log on as a service) and says what was done, a line
// each; throws std::runtime_error with the reason (no administrator rights...).
std::vector<std::string> installService(const ServiceSettings& settings);
std::string uninstallService(const std::string& name);

// Where a service's log lines go besides standard error: on Windows the Event Log (source
// "Varnok Ticket Reader", each line with its type: error, warning, information) and a
// size-capped rotating file under %ProgramData%\Varnok\logs; on Linux nothing, journald
// reads standard error.
// `program` names the log file (varnok-reader.log, varnok-window.log).
std::vector<std::shared_ptr<spdlog::sinks::sink>> serviceLogSinks(const std::string& program = "varnok-reader");

// Tells the service manager how the reader stands. `state` is in sd_notify's words, one per
// line: "READY=1", "STATUS=...", "WATCHDOG=1", "RELOADING=1", "STOPPING=1".
void notifyServiceManager(const std::string& state);

}  // namespace varnok::platform
