// The process on Windows. The window is not built for Windows: the service, status and read
// cover the operator's work there.
#include "platform/process.hpp"

#include <windows.h>

#include "platform/windows/wide.hpp"

namespace varnok::platform {

std::filesystem::path selfPath() {
    wchar_t path[MAX_PATH * 4] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    return n == 0 ? std::filesystem::path() : std::filesystem::path(windows::narrow(std::wstring_view(path, n)));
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

}  // namespace varnok::platform
