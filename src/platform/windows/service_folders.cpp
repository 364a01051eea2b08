// On Windows the service has no sandbox of its own, and its account's rights are told by
// trying: a file made and removed in the folder.
#include "platform/service_folders.hpp"

#include <windows.h>

#include <vector>

#include "platform/files.hpp"
#include "platform/windows/wide.hpp"

namespace varnok::platform {

std::optional<std::string> folderNotWritable(const std::string& folder) {
    std::wstring probe = windows::widen(folder);
    if (!probe.empty() && probe.back() != L'\\' && probe.back() != L'/') probe += L'\\';
    probe += L"varnok-check-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
    const HANDLE h = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const std::string why = windows::errorText(::GetLastError());
        return why + " for " + currentUser();
    }
    ::CloseHandle(h);
    return std::nullopt;
}

std::string serviceAccount() {
    // The service as "service install" registers it; without the right to ask, or without the
    // service, nothing is known.
    const SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr) return {};
    std::string account;
    if (const SC_HANDLE service = ::OpenServiceW(manager, L"VarnokReader", SERVICE_QUERY_CONFIG)) {
        DWORD needed = 0;
        ::QueryServiceConfigW(service, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
        if (needed != 0 && ::QueryServiceConfigW(service, config, needed, &needed) &&
            config->lpServiceStartName != nullptr) {
            account = windows::narrow(config->lpServiceStartName);
        }
        ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(manager);
    return account;
}

std::optional<std::string> folderNotWritableBy(const std::string&, const std::string&) { return std::nullopt; }

std::optional<std::string> sandboxRefuses(const std::string&) { return std::nullopt; }

}  // namespace varnok::platform
