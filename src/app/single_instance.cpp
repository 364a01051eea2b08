// A lock file held with flock: the kernel releases it when the process ends, so a crashed
// reader never blocks the next start.
#include "app/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace varnok::app {

std::filesystem::path SingleInstanceGuard::lockPath(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::filesystem::path dir = (runtime != nullptr && *runtime != '\0') ? std::filesystem::path(runtime)
                                                                               : std::filesystem::temp_directory_path();
    return dir / ("varnok-" + name + ".lock");
}

std::unique_ptr<SingleInstanceGuard> SingleInstanceGuard::acquire(const std::string& name) {
    const auto path = lockPath(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create the lock file " + path.string());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<SingleInstanceGuard>(new SingleInstanceGuard(fd));
}

SingleInstanceGuard::~SingleInstanceGuard() { ::close(fd_); }

}  // namespace varnok::app
