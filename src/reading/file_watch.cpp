// Settling and completeness of a numbered AIR file.
#include "reading/file_watch.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

namespace varnok::reading {

bool endsWithEndLine(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    char tail[64];
    ssize_t n = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t from =
            st.st_size > static_cast<off_t>(sizeof tail) ? st.st_size - static_cast<off_t>(sizeof tail) : 0;
        n = ::pread(fd, tail, sizeof tail, from);
    }
    ::close(fd);
    if (n <= 0) return false;
    std::string_view text(tail, static_cast<std::size_t>(n));
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\x1a'; };
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    const auto lineStart = text.find_last_of("\r\n");
    std::string_view last = lineStart == std::string_view::npos ? text : text.substr(lineStart + 1);
    while (!last.empty() && blank(last.front())) last.remove_prefix(1);
    return last == "ENDX" || last == "END";
}

namespace {

std::string whoAmI() {
    const uid_t uid = ::geteuid();
    const passwd* pw = ::getpwuid(uid);
    return (pw != nullptr ? "user " + std::string(pw->pw_name) + " (uid " : "uid (") + std::to_string(uid) + ")";
}

}  // namespace

FileWatch::Verdict FileWatch::look(const std::string& path, double settleSeconds, double incompleteAfter,
                                   Clock::time_point now) {
    struct stat st {};
    // What is not a plain file (a symbolic link included) is for the read to turn away; there
    // is nothing to wait for.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Verdict::Complete;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        // Permissions are mended by an administrator, not by the file's author: reading it later
        // is right, booking it as a broken record is not.
        const int error = errno;
        problem_ = "cannot read " + path + ": " + std::strerror(error) + " for " + whoAmI();
        return Verdict::Unreadable;
    }
    if (fd >= 0) ::close(fd);
    const std::int64_t mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    if (path != path_ || size != size_ || mtime != mtime_) {
        path_ = path;
        size_ = size;
        mtime_ = mtime;
        // A file last written in the past counts as a first look that long ago, whatever the
        // settle time: a backlog is read at once, and one left without its end line for
        // incomplete_after is flagged at the first look. One dated ahead is judged by this
        // program's own looks alone.
        timespec wall{};
        ::clock_gettime(CLOCK_REALTIME, &wall);
        const double age = static_cast<double>(wall.tv_sec - st.st_mtim.tv_sec) +
                           static_cast<double>(wall.tv_nsec - st.st_mtim.tv_nsec) / 1e9;
        const bool plausible = age >= 0 && age < 86400.0 * 366;
        changedAt_ =
            plausible ? now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(age)) : now;
        // One written just now (or dated ahead) waits for a second look.
        if (settleSeconds > 0 && !(plausible && age >= settleSeconds)) return Verdict::Waiting;
    }
    const double unchanged = unchangedFor(now);
    if (unchanged < settleSeconds) return Verdict::Waiting;
    if (endsWithEndLine(path)) return Verdict::Complete;
    return unchanged >= incompleteAfter ? Verdict::Incomplete : Verdict::Waiting;
}

double FileWatch::unchangedFor(Clock::time_point now) const {
    return std::chrono::duration<double>(now - changedAt_).count();
}

}  // namespace varnok::reading
