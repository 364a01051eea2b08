// Keeps a second copy of the reader from running on the same machine: a lock the system lets
// go when the process ends, however it ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace varnok::platform {

class SingleInstanceGuard {
public:
    // Linux: $RUNTIME_DIRECTORY, else $XDG_RUNTIME_DIR, else a folder of this user's own under
    // the temporary folder, as varnok-<name>.lock, held with flock. Windows: the same name
    // under %ProgramData%\Varnok, held with LockFileEx. Nothing when another process holds it;
    // throws std::runtime_error when the lock file cannot be made or is not a plain file.
    static std::unique_ptr<SingleInstanceGuard> acquire(const std::string& name);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    static std::filesystem::path lockPath(const std::string& name);

private:
    explicit SingleInstanceGuard(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;
};

}  // namespace varnok::platform
