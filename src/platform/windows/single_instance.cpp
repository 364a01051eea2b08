// A lock file under %ProgramData%\Varnok held with LockFileEx: Windows releases it when the
// process ends, so a crashed reader never blocks the next start.
#include "platform/single_instance.hpp"

#include <windows.h>

#include <stdexcept>

#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/windows/known_folders.hpp"
#include "platform/windows/wide.hpp"

namespace varnok::platform {

std::filesystem::path SingleInstanceGuard::lockPath(const std::string& name) {
    // RUNTIME_DIRECTORY puts the lock elsewhere, as on Linux (tests run copies side by side).
    const std::string runtime = environmentVariable("RUNTIME_DIRECTORY");
    const std::filesystem::path folder = runtime.empty() ? windows::varnokData() : pathOf(runtime);
    return folder / pathOf("varnok-" + name + ".lock");
}

std::unique_ptr<SingleInstanceGuard> SingleInstanceGuard::acquire(const std::string& name) {
    const auto path = lockPath(name);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const HANDLE file =
        ::CreateFileW(windows::widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot create the lock file " + textOf(path) + ": " +
                                 windows::errorText(::GetLastError()));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        ::CloseHandle(file);
        throw std::runtime_error("the lock file " + textOf(path) + " is not a plain file");
    }
    OVERLAPPED whole{};
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        ::CloseHandle(file);
        return nullptr;
    }
    return std::unique_ptr<SingleInstanceGuard>(new SingleInstanceGuard(reinterpret_cast<std::intptr_t>(file)));
}

SingleInstanceGuard::~SingleInstanceGuard() { ::CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

}  // namespace varnok::platform
