// Stop and reload requests on Windows: Ctrl-C, Ctrl-Break and closing the console, and the
// service's stop, shutdown and parameter-change controls, all set one of two events; a change
// notification for the AIR folder; a timer thread for a stop the reader cannot honour in time;
// and the service's status reported to the Service Control Manager.
#include "platform/service.hpp"

#include <spdlog/sinks/rotating_file_sink.h>
#include <windows.h>
// After windows.h: the LSA's account rights.
#include <ntsecapi.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/windows/event_log.hpp"
#include "platform/windows/known_folders.hpp"
#include "platform/windows/wide.hpp"

namespace varnok::platform {
namespace {

HANDLE stopEvent() {
    static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

HANDLE reloadEvent() {
    static const HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}

std::atomic<bool> gStopRequested{false};

BOOL WINAPI onConsoleControl(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            StopRequests::requestStop();
            return TRUE;
        default:
            return FALSE;  // a user logging off does not stop a service
    }
}

// The service being run, if this process is one.
SERVICE_STATUS_HANDLE gStatusHandle = nullptr;
SERVICE_STATUS gStatus{};
std::string gServiceName;
std::function<int()> gBody;
int gExitCode = 0;
std::atomic<bool> gInService{false};

void report(DWORD state, DWORD waitHintMs = 0) {
    if (gStatusHandle == nullptr) return;
    gStatus.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    gStatus.dwCurrentState = state;
    gStatus.dwControlsAccepted =
        state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PARAMCHANGE : 0;
    gStatus.dwWaitHint = waitHintMs;
    gStatus.dwCheckPoint = (state == SERVICE_RUNNING || state == SERVICE_STOPPED) ? 0 : gStatus.dwCheckPoint + 1;
    ::SetServiceStatus(gStatusHandle, &gStatus);
}

DWORD WINAPI onServiceControl(DWORD control, DWORD, void*, void*) {
    switch (control) {
        case SERVICE_CONTROL_STOP:
        case SERVICE_CONTROL_SHUTDOWN:
            report(SERVICE_STOP_PENDING, 10000);
            StopRequests::requestStop();
            return NO_ERROR;
        case SERVICE_CONTROL_PARAMCHANGE:
            StopRequests::requestReload();
            return NO_ERROR;
        case SERVICE_CONTROL_INTERROGATE:
            return NO_ERROR;
        default:
            return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WINAPI serviceMain(DWORD, wchar_t**) {
    gStatusHandle = ::RegisterServiceCtrlHandlerExW(windows::widen(gServiceName).c_str(), onServiceControl, nullptr);
    if (gStatusHandle == nullptr) return;
    // Start-up connects to the database and loads the settings: READY=1 says when it is done.
    report(SERVICE_START_PENDING, 30000);
    gInService = true;
    gExitCode = gBody();
    gInService = false;
    gStatus.dwWin32ExitCode = gExitCode == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
    gStatus.dwServiceSpecificExitCode = static_cast<DWORD>(gExitCode);
    report(SERVICE_STOPPED);
}

// Opens the Service Control Manager, or says why not in the words an administrator needs.
SC_HANDLE openManager(DWORD access) {
    const SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, access);
    if (manager == nullptr) {
        const DWORD error = ::GetLastError();
        throw std::runtime_error(error == ERROR_ACCESS_DENIED
                                     ? "the Service Control Manager refused: run this from a command prompt opened "
                                       "with \"Run as administrator\""
                                     : "cannot open the Service Control Manager: " + windows::errorText(error));
    }
    return manager;
}

struct ServiceHandle {
    SC_HANDLE h;
    ~ServiceHandle() {
        if (h != nullptr) ::CloseServiceHandle(h);
    }
};

// The Event Log source; its one message (1000, "%1") is in this program's own message table.
constexpr const char* kEventSource = "Varnok Ticket Reader";
constexpr const wchar_t* kEventLogKey = L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";

}  // namespace

struct StopRequests::State {
    HANDLE folder = INVALID_HANDLE_VALUE;
    HANDLE quit = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread hardStop;
};

StopRequests::StopRequests(unsigned graceSeconds) : state_(std::make_unique<State>()) {
    gStopRequested = false;
    ::ResetEvent(stopEvent());
    ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
    // A cycle blocked on a server that stopped answering is not waited for: a read cut off at
    // any moment is read again, so ending the process is safe.
    state_->hardStop = std::thread([quit = state_->quit, graceSeconds] {
        const HANDLE either[] = {quit, stopEvent()};
        if (::WaitForMultipleObjects(2, either, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
        if (::WaitForSingleObject(quit, graceSeconds * 1000) != WAIT_TIMEOUT) return;
        std::fputs(
            "stop requested during a read that did not end in time; the read is abandoned (nothing of it is "
            "consumed) and read again at the next start\n",
            stderr);
        std::fflush(stderr);
        report(SERVICE_STOPPED);
        ::ExitProcess(0);
    });
}

StopRequests::~StopRequests() {
    ::SetEvent(state_->quit);
    if (state_->hardStop.joinable()) state_->hardStop.join();
    ::CloseHandle(state_->quit);
    if (state_->folder != INVALID_HANDLE_VALUE) ::FindCloseChangeNotification(state_->folder);
    ::SetConsoleCtrlHandler(onConsoleControl, FALSE);
}

bool StopRequests::stopRequested() const noexcept { return gStopRequested; }

void StopRequests::requestStop() {
    gStopRequested = true;
    ::SetEvent(stopEvent());
}

void StopRequests::requestReload() { ::SetEvent(reloadEvent()); }

bool StopRequests::watchFolder(const std::string& folder) {
    if (state_->folder != INVALID_HANDLE_VALUE) ::FindCloseChangeNotification(state_->folder);
    state_->folder = INVALID_HANDLE_VALUE;
    if (folder.empty()) return true;
    state_->folder = ::FindFirstChangeNotificationW(windows::widen(folder).c_str(), FALSE,
                                                    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE);
    return state_->folder != INVALID_HANDLE_VALUE;
}

StopRequests::Event StopRequests::wait(std::chrono::milliseconds timeout) {
    HANDLE handles[3] = {stopEvent(), reloadEvent(), state_->folder};
    const DWORD count = state_->folder != INVALID_HANDLE_VALUE ? 3 : 2;
    const DWORD waited = ::WaitForMultipleObjects(count, handles, FALSE, static_cast<DWORD>(timeout.count()));
    if (gStopRequested) return Event::Stop;
    if (waited == WAIT_OBJECT_0 + 1) return Event::Reload;
    if (waited == WAIT_OBJECT_0 + 2) {
        ::FindNextChangeNotification(state_->folder);
        return Event::FolderChanged;
    }
    return Event::Timeout;
}

void notifyServiceManager(const std::string& state) {
    if (gStatusHandle == nullptr) return;
    if (state.find("READY=1") != std::string::npos) report(SERVICE_RUNNING);
    if (state.find("STOPPING=1") != std::string::npos) report(SERVICE_STOP_PENDING, 10000);
}

std::vector<std::shared_ptr<spdlog::sinks::sink>> serviceLogSinks(const std::string& program) {
    std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks;
    const auto logs = windows::varnokData() / L"logs";
    std::error_code ec;
    std::filesystem::create_directories(logs, ec);
    std::string fileProblem;
    try {
        // Five files of 5 MB: weeks of lines for an agency, never a full disk. The file sink
        // takes a narrow name; %ProgramData% is C:\ProgramData in every language of Windows.
        sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(textOf(logs / pathOf(program + ".log")),
                                                                               5 * 1024 * 1024, 5));
    } catch (const spdlog::spdlog_ex& e) {
        fileProblem = e.what();
    }
    auto events = std::make_shared<windows::EventLogSink>(kEventSource);
    events->set_pattern("%v");  // the Event Log stamps each entry itself
    // Without its file the service still logs to the Event Log, which says why once.
    if (!fileProblem.empty()) {
        const std::string line = "the log file in " + textOf(logs) + " cannot be written (" + currentUser() +
                                 "): " + fileProblem + "; the log goes to the Event Log only";
        events->log(spdlog::details::log_msg("varnok", spdlog::level::warn, line));
    }
    sinks.push_back(std::move(events));
    return sinks;
}

bool runAsService(const std::string& name, const std::function<int()>& body, int& exitCode) {
    gServiceName = name;
    gBody = body;
    std::wstring wideName = windows::widen(name);
    SERVICE_TABLE_ENTRYW table[] = {{wideName.data(), serviceMain}, {nullptr, nullptr}};
    // Fails at once with ERROR_FAILED_SERVICE_CONTROLLER_CONNECT from a console.
    if (!::StartServiceCtrlDispatcherW(table)) return false;
    exitCode = gExitCode;
    return true;
}

bool runningAsService() { return gInService; }

namespace {

// "Log on as a service" for the account the service runs as: without it the SCM refuses to
// start the service ("the service did not start due to a logon failure").
std::string grantServiceLogon(const std::string& account) {
    const std::wstring name = windows::widen(account);
    DWORD sidSize = 0;
    DWORD domainSize = 0;
    SID_NAME_USE use{};
    ::LookupAccountNameW(nullptr, name.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use);
    std::vector<BYTE> sid(sidSize == 0 ? 1 : sidSize);
    std::wstring domain(domainSize == 0 ? 1 : domainSize, L'\0');
    if (sidSize == 0 ||
        !::LookupAccountNameW(nullptr, name.c_str(), sid.data(), &sidSize, domain.data(), &domainSize, &use)) {
        return "the account " + account + " is not known here (" + windows::errorText(::GetLastError()) + ")";
    }
    LSA_OBJECT_ATTRIBUTES attributes{};
    LSA_HANDLE policy = nullptr;
    NTSTATUS status = ::LsaOpenPolicy(nullptr, &attributes, POLICY_CREATE_ACCOUNT | POLICY_LOOKUP_NAMES, &policy);
    if (status == 0) {
        wchar_t right[] = L"SeServiceLogonRight";
        LSA_UNICODE_STRING rights{static_cast<USHORT>(wcslen(right) * sizeof(wchar_t)),
                                  static_cast<USHORT>(sizeof right), right};
        status = ::LsaAddAccountRights(policy, sid.data(), &rights, 1);
        ::LsaClose(policy);
    }
    if (status != 0) return windows::errorText(::LsaNtStatusToWinError(status));
    return {};
}

}  // namespace

std::vector<std::string> installService(const ServiceSettings& s) {
    const ServiceHandle manager{openManager(SC_MANAGER_CREATE_SERVICE)};
    const std::wstring account = windows::widen(s.account);
    const std::wstring password = windows::widen(s.password);
    const ServiceHandle service{
        ::CreateServiceW(manager.h, windows::widen(s.name).c_str(), windows::widen(s.displayName).c_str(),
                         SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                         windows::widen(s.commandLine).c_str(), nullptr, nullptr, nullptr,
                         account.empty() ? nullptr : account.c_str(), password.empty() ? nullptr : password.c_str())};
    if (service.h == nullptr) {
        const DWORD error = ::GetLastError();
        throw std::runtime_error(error == ERROR_SERVICE_EXISTS
                                     ? "the service " + s.name + " is installed already (service uninstall removes it)"
                                     : "cannot install the service " + s.name + ": " + windows::errorText(error));
    }
    std::vector<std::string> said;
    said.push_back("installed the service " + s.name + " (" + s.displayName + "), running: " + s.commandLine +
                   (s.account.empty() ? ", as LocalSystem" : ", as " + s.account));
    std::wstring description =
        L"Reads the reservation system's AIR files in number order and posts every ticket into the agency's books.";
    SERVICE_DESCRIPTIONW text{description.data()};
    ::ChangeServiceConfig2W(service.h, SERVICE_CONFIG_DESCRIPTION, &text);
    // Started a little after the others at boot: the network and a database server on the same
    // machine are more likely up by then. One that is not is waited for.
    SERVICE_DELAYED_AUTO_START_INFO delayed{TRUE};
    const bool isDelayed = ::ChangeServiceConfig2W(service.h, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &delayed) != 0;
    // Restarted after a failure: at once, after a minute, then every five minutes. Without the
    // flag below Windows restarts only a process that crashed, not one that ended with an error.
    SC_ACTION actions[] = {{SC_ACTION_RESTART, 1000}, {SC_ACTION_RESTART, 60000}, {SC_ACTION_RESTART, 300000}};
    SERVICE_FAILURE_ACTIONSW failure{};
    failure.dwResetPeriod = 86400;
    failure.cActions = 3;
    failure.lpsaActions = actions;
    ::ChangeServiceConfig2W(service.h, SERVICE_CONFIG_FAILURE_ACTIONS, &failure);
    SERVICE_FAILURE_ACTIONS_FLAG onEveryFailure{TRUE};
    const bool everyFailure =
        ::ChangeServiceConfig2W(service.h, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &onEveryFailure) != 0;
    said.push_back(std::string(isDelayed ? "delayed automatic start" : "automatic start") +
                   (everyFailure ? ", restarted after any failure" : ", restarted after a crash"));

    // Built-in service accounts have the right already; a user account needs it given.
    if (!s.account.empty()) {
        const std::string refused = grantServiceLogon(s.account);
        said.push_back(refused.empty()
                           ? "gave " + s.account + " the right \"Log on as a service\""
                           : "could not give " + s.account + " the right \"Log on as a service\" (" + refused +
                                 "): give it in Local Security Policy, User Rights Assignment, or the "
                                 "service will not start");
    }

    // The Event Log source, whose messages come from this program's own message table.
    HKEY key = nullptr;
    const std::wstring path = std::wstring(kEventLogKey) + windows::widen(kEventSource);
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        wchar_t self[MAX_PATH * 4] = {};
        const DWORD n = ::GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
        ::RegSetValueExW(key, L"EventMessageFile", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(self),
                         (n + 1) * sizeof(wchar_t));
        const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
        ::RegSetValueExW(key, L"TypesSupported", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&types), sizeof types);
        ::RegCloseKey(key);
        said.push_back(std::string("Event Log source \"") + kEventSource + "\" registered");
    }
    return said;
}

std::string uninstallService(const std::string& name) {
    const ServiceHandle manager{openManager(SC_MANAGER_CONNECT)};
    const ServiceHandle service{::OpenServiceW(manager.h, windows::widen(name).c_str(), SERVICE_STOP | DELETE)};
    if (service.h == nullptr) {
        const DWORD error = ::GetLastError();
        throw std::runtime_error(error == ERROR_SERVICE_DOES_NOT_EXIST
                                     ? "no service " + name + " is installed"
                                     : "cannot open the service " + name + ": " + windows::errorText(error));
    }
    SERVICE_STATUS status{};
    ::ControlService(service.h, SERVICE_CONTROL_STOP, &status);
    if (!::DeleteService(service.h)) {
        throw std::runtime_error("cannot remove the service " + name + ": " + windows::errorText(::GetLastError()));
    }
    // The Event Log source goes with it; events already written stay in the log.
    const std::wstring source = std::wstring(kEventLogKey) + windows::widen(kEventSource);
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, source.c_str());
    return "removed the service " + name;
}

}  // namespace varnok::platform
