// The readers' file-system calls on POSIX: open(2) with O_NOFOLLOW, fstat, pread.
#include "platform/files.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace varnok::platform {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

FileFault openFault(const std::filesystem::path& path, int error) {
    if (error == ENOENT || error == ENOTDIR) return {FileFaultKind::Missing, "no such file"};
    if (error == ELOOP) return {FileFaultKind::NotPlain, "not a plain file (a symbolic link by that name)"};
    if (error == EACCES || error == EPERM) {
        return {FileFaultKind::Denied,
                "cannot read " + path.string() + ": " + std::strerror(error) + " for " + currentUser()};
    }
    return {FileFaultKind::Other, "cannot open " + path.string() + ": " + std::strerror(error)};
}

// Non-blocking, so that a pipe by that name opens at once and is turned away; a link planted
// in the folder could point the reader at any file it may read.
int openForReading(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
}

}  // namespace

std::string readWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes) {
    const Descriptor fd(openForReading(path));
    if (fd.get() < 0) throw openFault(path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        throw FileFault(FileFaultKind::Other, "cannot read " + path.string() + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        throw FileFault(FileFaultKind::NotPlain, "not a plain file (a folder, pipe or device by that name)");
    }
    const auto tooLarge = [&](std::uintmax_t size) {
        return FileFault(FileFaultKind::TooLarge, "a file of " + std::to_string(size) + " bytes");
    };
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) throw tooLarge(static_cast<std::uintmax_t>(st.st_size));
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileFault(FileFaultKind::Other, "cannot read " + path.string() + ": " + std::strerror(errno));
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > maxBytes) throw tooLarge(bytes.size());  // it grew while being read
    }
    return bytes;
}

std::string readTail(const std::filesystem::path& path, std::size_t count) {
    const Descriptor fd(openForReading(path));
    if (fd.get() < 0) return {};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    const auto size = static_cast<std::size_t>(st.st_size);
    const std::size_t from = size > count ? size - count : 0;
    std::string tail(size - from, '\0');
    const ssize_t n = ::pread(fd.get(), tail.data(), tail.size(), static_cast<off_t>(from));
    if (n <= 0) return {};
    tail.resize(static_cast<std::size_t>(n));
    return tail;
}

std::optional<FileStamp> stampOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    FileStamp s;
    s.plainFile = S_ISREG(st.st_mode);
    s.size = static_cast<std::uintmax_t>(st.st_size);
    s.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    timespec wall{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    s.ageSeconds = static_cast<double>(wall.tv_sec - st.st_mtim.tv_sec) +
                   static_cast<double>(wall.tv_nsec - st.st_mtim.tv_nsec) / 1e9;
    return s;
}

std::optional<FileFault> tryOpen(const std::filesystem::path& path) {
    const Descriptor fd(openForReading(path));
    if (fd.get() < 0) return openFault(path, errno);
    return std::nullopt;
}

bool copyWithoutFollowingLinks(const std::filesystem::path& from, const std::filesystem::path& to) {
    const Descriptor in(openForReading(from));
    if (in.get() < 0) return false;
    // Non-blocking: a pipe planted by that name is refused rather than waited on.
    const Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0640));
    if (out.get() < 0) return false;
    char buffer[65536];
    for (ssize_t n; (n = ::read(in.get(), buffer, sizeof buffer)) > 0;) {
        if (::write(out.get(), buffer, static_cast<std::size_t>(n)) != n) return false;
    }
    return true;
}

bool folderReadable(const std::filesystem::path& folder) { return ::access(folder.c_str(), R_OK | X_OK) == 0; }

std::filesystem::path defaultProfileFolder() { return "/etc/varnok/"; }

std::string currentUser() {
    const uid_t uid = ::geteuid();
    const passwd* pw = ::getpwuid(uid);
    return (pw != nullptr ? "user " + std::string(pw->pw_name) + " (uid " : "uid (") + std::to_string(uid) + ")";
}

std::optional<std::string> openPermissions(const std::filesystem::path& file, bool holdsSecret) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    const std::string name = file.string();
    if (holdsSecret && (st.st_mode & (S_IROTH | S_IWOTH)) != 0) {
        return name +
               " can be read by every user of this machine and holds the database password; restrict it with: "
               "chmod 600 " +
               name;
    }
    // Whoever can change the server named here can have the password sent to a server of theirs.
    if ((st.st_mode & S_IWOTH) != 0) {
        return name +
               " can be changed by every user of this machine and names the server the password is sent to; "
               "restrict it with: chmod o-w " +
               name;
    }
    return std::nullopt;
}

}  // namespace varnok::platform
