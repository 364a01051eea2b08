// Keeps a second copy of the reader from running on the same machine for the same user.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace varnok::app {

inline constexpr const char* kSingleInstanceName = "uniqueserverID";
inline constexpr const char* kOneCopyMessage =
    "Only one copy of Varnok Ticket Reader can be executed at the same time!";

class SingleInstanceGuard {
public:
    // The lock lives in $XDG_RUNTIME_DIR (or the temporary folder) as varnok-<name>.lock and
    // is held until the guard is destroyed or the process ends, however it ends.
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
