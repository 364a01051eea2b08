// The process on Windows: its file, its wide command line and environment, and the window
// started as a program of its own.
#include "platform/process.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <vector>

#include "platform/command_line.hpp"
#include "platform/windows/wide.hpp"

namespace varnok::platform {

std::filesystem::path selfPath() {
    wchar_t path[MAX_PATH * 4] = {};
    // The return value counts the characters written, without the terminator, so the path is built
    // from exactly n of them; 0 means failure and gives an empty path.
    const DWORD n = ::GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    return n == 0 ? std::filesystem::path() : std::filesystem::path(std::wstring(path, n));
}

// The narrow argv is ignored. The arguments are read again from the wide command line so that
// non-ASCII text survives. Argument zero is replaced by the new program: "old.exe -x" becomes
// "new.exe -x".
std::string runInstead(const std::filesystem::path& program, char**) {
    int count = 0;
    wchar_t** given = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments{windows::narrow(program.wstring())};
    for (int i = 1; given != nullptr && i < count; ++i) arguments.push_back(windows::narrow(given[i]));
    if (given != nullptr) ::LocalFree(given);
    std::wstring line = windows::widen(windowsCommandLine(arguments));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into its command-line buffer, so it gets the writable line. Both
    // returned handles are closed at once because the new process is not waited for. An empty
    // result means it started.
    if (!::CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started)) {
        return windows::errorText(::GetLastError());
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return {};
}

std::string windowProgramName() { return "varnok-window.exe"; }

bool hasDisplay() { return true; }

bool stderrIsTheJournal() { return false; }

// localtime_s takes its arguments in the Microsoft order, result first.
std::tm localTime(std::time_t moment) {
    std::tm local{};
    ::localtime_s(&local, &moment);
    return local;
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // A count equal to argc is taken as the sign that this is the process's own command line. Its
    // UTF-16 arguments are then converted to UTF-8 in place of argv.
    if (wide == nullptr || count != argc) {
        // Not the command line main() was given (a test calling in with arguments of its own).
        if (wide != nullptr) ::LocalFree(wide);
        return {argv, argv + argc};
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(windows::narrow(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

std::string environmentVariable(const char* name) {
    const std::wstring wideName = windows::widen(name);
    // Called with no buffer, it returns the size including the terminator, or 0 when the variable
    // is unset. The second call returns the length without it, so "abc" gives needed 4 and n 3.
    const DWORD needed = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (needed == 0) return {};
    std::wstring value(needed, L'\0');
    const DWORD n = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
    value.resize(n);
    return windows::narrow(value);
}

}  // namespace varnok::platform
