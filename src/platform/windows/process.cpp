// The process on Windows. The window is not built for Windows: the service, status and read
// cover the operator's work there.
#include "platform/process.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/windows/wide.hpp"

namespace varnok::platform {

std::filesystem::path selfPath() {
    wchar_t path[MAX_PATH * 4] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    return n == 0 ? std::filesystem::path() : std::filesystem::path(std::wstring(path, n));
}

std::string runInstead(const std::filesystem::path&, char**) {
    return "the window is not part of the Windows build; use the service, status and read";
}

bool hasDisplay() { return true; }

bool stderrIsTheJournal() { return false; }

std::tm localTime(std::time_t moment) {
    std::tm local{};
    ::localtime_s(&local, &moment);
    return local;
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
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
    const DWORD needed = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (needed == 0) return {};
    std::wstring value(needed, L'\0');
    const DWORD n = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
    value.resize(n);
    return windows::narrow(value);
}

}  // namespace varnok::platform
