// Keeps a second copy of the reader from running on the same machine for the same user.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace varnok::app {

inline constexpr const char* kSingleInstanceName = "uniqueserverID";
inline constexpr const char* kOneCopyMessage =
    "Only one copy of Varnok Ticket Reader can be executed at the same time!";

class SingleInstanceGuard {
public:
    // The lock lives in $RUNTIME_DIRECTORY, else $XDG_RUNTIME_DIR, else a folder of this user's
    // own under the temporary folder, as varnok-<name>.lock, and is held until the guard is
    // destroyed or the process ends, however it ends. Throws std::runtime_error when the lock
    // file cannot be created or is not a plain file.
    static std::unique_ptr<SingleInstanceGuard> acquire(const std::string& name = kSingleInstanceName);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    static std::filesystem::path lockPath(const std::string& name);

private:
    explicit SingleInstanceGuard(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace varnok::app
