// A lock file held with flock: the kernel releases it when the process ends, so a crashed
// reader never blocks the next start.
#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace varnok::platform {
namespace {

std::string fromEnvironment(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// A folder in the shared temporary folder that only this user can write: anyone else could
// otherwise create the lock first and hold it, or plant a link in its place.
std::filesystem::path privateFolder() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("varnok-" + std::to_string(::getuid()));
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::runtime_error("cannot create the lock folder " + dir.string() + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        throw std::runtime_error("the lock folder " + dir.string() +
                                 " is not a folder that only this user can write; remove it or set "
                                 "RUNTIME_DIRECTORY");
    }
    return dir;
}

}  // namespace

std::filesystem::path SingleInstanceGuard::lockPath(const std::string& name) {
    // systemd's RuntimeDirectory= first, then the login session's folder.
    std::string dir = fromEnvironment("RUNTIME_DIRECTORY");
    // systemd may list several folders separated by ':'; the first is ours.
    if (const auto colon = dir.find(':'); colon != std::string::npos) dir.resize(colon);
    if (dir.empty()) dir = fromEnvironment("XDG_RUNTIME_DIR");
    const std::filesystem::path folder = dir.empty() ? privateFolder() : std::filesystem::path(dir);
    return folder / ("varnok-" + name + ".lock");
}

std::unique_ptr<SingleInstanceGuard> SingleInstanceGuard::acquire(const std::string& name) {
    const auto path = lockPath(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        throw std::runtime_error("cannot create the lock file " + path.string() + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw std::runtime_error("the lock file " + path.string() + " is not a plain file");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<SingleInstanceGuard>(new SingleInstanceGuard(fd));
}

SingleInstanceGuard::~SingleInstanceGuard() { ::close(static_cast<int>(handle_)); }

}  // namespace varnok::platform
