// The readers' file-system calls on POSIX: open(2) with O_NOFOLLOW, fstat, pread.
#include "platform/files.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace varnok::platform {
namespace {

// Owns one descriptor and closes it when the scope ends, so every early return or throw below
// releases it. Copying is deleted so that it is closed once. A negative value from a failed open
// is held but never closed.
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

// Maps the errno of a failed open to a kind. ENOTDIR counts as Missing because a part of the path
// is a file. ELOOP is what O_NOFOLLOW gives when the name is a symbolic link. The Denied message
// names the user through currentUser().
FileFault openFault(const std::string& path, int error) {
    if (error == ENOENT || error == ENOTDIR) return {FileFaultKind::Missing, "cannot read " + path + ": no such file"};
    if (error == ELOOP) return {FileFaultKind::NotPlain, "not a plain file (a symbolic link by that name)"};
    if (error == EACCES || error == EPERM) {
        return {FileFaultKind::Denied, "cannot read " + path + ": " + std::strerror(error) + " for " + currentUser()};
    }
    return {FileFaultKind::Other, "cannot open " + path + ": " + std::strerror(error)};
}

// Non-blocking, so that a pipe by that name opens at once and is turned away; a link planted
// in the folder could point the reader at any file it may read.
int openForReading(const std::string& path) {
    // O_CLOEXEC keeps the descriptor out of any program this process starts.
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
}

}  // namespace

// fstat is made on the open descriptor rather than on the name, so the file that was checked is
// the one read. A folder, pipe or device fails with NotPlain before any byte is read. The data is
// then read in 64 KiB chunks until read returns 0.
std::string readWholeFile(const std::string& path, std::uintmax_t maxBytes) {
    const Descriptor fd(openForReading(path));
    if (fd.get() < 0) throw openFault(path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        throw FileFault(FileFaultKind::Other, "cannot read " + path + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        throw FileFault(FileFaultKind::NotPlain, "not a plain file (a folder, pipe or device by that name)");
    }
    const auto tooLarge = [&](std::uintmax_t size) {
        return FileFault(FileFaultKind::TooLarge, "a file of " + std::to_string(size) + " bytes");
    };
    // The size is checked before reading, so a huge file is refused without being read. For
    // example, with maxBytes 1000 a file of 1000 bytes passes and one of 1001 is TooLarge.
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) throw tooLarge(static_cast<std::uintmax_t>(st.st_size));
    std::string bytes;
    // Only a hint: the loop appends whatever read returns, whether more or less than this.
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileFault(FileFaultKind::Other, "cannot read " + path + ": " + std::strerror(errno));
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > maxBytes) throw tooLarge(bytes.size());  // it grew while being read
    }
    return bytes;
}

// Reads the tail with pread at a fixed offset. For example, size 10 and count 4 give from 6 and 4
// bytes. Size 3 and count 4 give from 0 and the whole file.
std::string readTail(const std::string& path, std::size_t count) {
    const Descriptor fd(openForReading(path));
    if (fd.get() < 0) throw openFault(path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        throw FileFault(FileFaultKind::Other, "cannot read " + path + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        throw FileFault(FileFaultKind::NotPlain, "not a plain file (a folder, pipe or device by that name)");
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    const std::size_t from = size > count ? size - count : 0;
    std::string tail(size - from, '\0');
    std::size_t got = 0;
    while (got < tail.size()) {
        const ssize_t n = ::pread(fd.get(), tail.data() + got, tail.size() - got, static_cast<off_t>(from + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw FileFault(FileFaultKind::Other, "cannot read " + path + ": " + std::strerror(errno));
        if (n == 0) break;  // it shrank since
        got += static_cast<std::size_t>(n);
    }
    // Drops the zero bytes never filled when the file shrank while being read.
    tail.resize(got);
    return tail;
}

// lstat describes a link itself rather than its target, so a link gives plainFile false. Any
// failure, whether missing or denied, gives nothing.
std::optional<FileStamp> stampOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    FileStamp s;
    s.plainFile = S_ISREG(st.st_mode);
    s.size = static_cast<std::uintmax_t>(st.st_size);
    // For example, 2 s and 500000000 ns give 2500000000.
    s.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    timespec wall{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    // The nanosecond difference may be negative and is added as a fraction. For example, wall 10 s
    // + 200 ms and mtime 9 s + 700 ms give 1 - 0.5 = 0.5.
    s.ageSeconds = static_cast<double>(wall.tv_sec - st.st_mtim.tv_sec) +
                   static_cast<double>(wall.tv_nsec - st.st_mtim.tv_nsec) / 1e9;
    return s;
}

// Uses the readers' own flags, so a link fails as NotPlain and a pipe opens without waiting. The
// descriptor closes on return.
std::optional<FileFault> tryOpen(const std::string& path) {
    const Descriptor fd(openForReading(path));
    if (fd.get() < 0) return openFault(path, errno);
    return std::nullopt;
}

// The temporary name is the target plus ".part-" and the process id, in the same folder so that
// rename stays within one file system. A failure before it is created leaves nothing behind.
std::optional<std::string> copyWithoutFollowingLinks(const std::string& from, const std::string& to) {
    const Descriptor in(openForReading(from));
    if (in.get() < 0) {
        const std::string why = std::strerror(errno);
        return "cannot read " + from + ": " + why + " for " + currentUser();
    }
    // Written aside and renamed: whoever watches the folder (a sub-agent's sync) never meets
    // half a file, and a link planted by the final name is replaced, not written through.
    const std::string aside = to + ".part-" + std::to_string(::getpid());
    // Non-blocking: a pipe planted by that name is refused rather than waited on.
    const Descriptor out(
        ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0640));
    if (out.get() < 0) {
        const std::string why = std::strerror(errno);  // before anything else may change errno
        return "cannot write " + aside + ": " + why + " for " + currentUser();
    }
    // Puts errno into the reason before unlink can change it, and removes the partial file so no
    // ".part-" file is left behind.
    const auto failed = [&](const char* what) {
        std::string reason = std::string(what) + " " + aside + ": " + std::strerror(errno);
        ::unlink(aside.c_str());
        return reason;
    };
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed("cannot read the source of");
        if (n == 0) break;
        // Loops until the whole chunk is written, since write may take only part of it. A result
        // of 0 counts as failure so the loop cannot spin.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.get(), buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return failed("cannot write");
            done += w;
        }
    }
    // The data reaches the disk before the final name points at it.
    if (::fsync(out.get()) != 0) return failed("cannot write");
    if (::rename(aside.c_str(), to.c_str()) != 0) return failed("cannot rename");
    return std::nullopt;
}

// POSIX paths have no drive letters.
std::optional<std::string> mappedDriveWarning(const std::string&) { return std::nullopt; }

// access() checks with the real, not the effective, user and group. R_OK lets the folder be listed
// and X_OK lets it be entered.
bool folderReadable(const std::string& folder) { return ::access(folder.c_str(), R_OK | X_OK) == 0; }

namespace {

// A group with no entry is named by its number.
std::string groupName(gid_t gid) {
    const group* g = ::getgrgid(gid);
    return g != nullptr ? g->gr_name : std::to_string(gid);
}

// Checks the groups this process holds now: the effective group, then the supplementary list. The
// first getgroups call only asks for the count. If the list changed in between, got may be smaller
// or -1, and max(got, 0) keeps the search inside what was filled.
bool inGroup(gid_t gid) {
    if (::getegid() == gid) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return std::find(groups.begin(), groups.begin() + std::max(got, 0), gid) != groups.begin() + std::max(got, 0);
}

// Whether /etc/group lists the user in the group, whatever this process was started with.
bool listedIn(const passwd& pw, gid_t gid) {
    // 64 slots first. When too few, getgrouplist returns -1 and sets count to the number needed,
    // so one retry with that size suffices.
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0) return false;
    }
    groups.resize(static_cast<std::size_t>(count));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// "…: permission denied for user bob (uid 1000)", and what would let the user in, from the
// path's real mode and group: join the group when the group may read it, let the group read it
// when the user is in it already (600 root:varnok wants 640, not another adduser), or both.
FileFault denied(const std::filesystem::path& refusing, const std::filesystem::path& asked, const struct stat& st) {
    // Adds advice from the mode and the group of the path that refuses. Root's group (gid 0) gets
    // none. When the group may read and the user is a member, no case applies and no advice is
    // added. For example, a file of mode 600 root:varnok with the user in varnok gives "chmod
    // g+r".
    std::string message = "cannot read " + asked.string();
    if (refusing != asked) message += " (the folder " + refusing.string() + " is closed to this user)";
    message += ": permission denied for " + currentUser();
    if (st.st_gid == 0) return {FileFaultKind::Denied, message};
    const bool folder = S_ISDIR(st.st_mode);
    // A folder must let the group both list it and enter it.
    const mode_t wanted = folder ? (S_IRGRP | S_IXGRP) : S_IRGRP;
    const bool groupMay = (st.st_mode & wanted) == wanted;
    const bool member = inGroup(st.st_gid);
    const passwd* pw = ::getpwuid(::geteuid());
    const std::string who = pw != nullptr ? pw->pw_name : "USER";
    const std::string group = groupName(st.st_gid);
    const std::string letGroupIn = std::string("chmod g+") + (folder ? "rx " : "r ") + refusing.string();
    // Group membership is fixed when a login begins, so being listed now is not enough until the
    // next login.
    if (groupMay && !member && pw != nullptr && listedIn(*pw, st.st_gid)) {
        message += "; it is open to group " + group +
                   ", which the user was added to after this login began: log in "
                   "again (or restart the service)";
    } else if (groupMay && !member) {
        message += "; it is open to group " + group + ": add the user with 'adduser " + who + " " + group +
                   "' (as root; it counts from the user's next login)";
    } else if (!groupMay && member) {
        message += "; the user is in its group " + group + ", which may not read it: '" + letGroupIn + "' (as root)";
    } else if (!groupMay) {
        message += "; neither the user nor its group " + group + " may read it: '" + letGroupIn + "' and 'adduser " +
                   who + " " + group + "' (as root)";
    }
    return {FileFaultKind::Denied, message};
}

}  // namespace

// stat follows links here, unlike the readers, since it answers whether the settings can be read
// at all.
std::optional<FileFault> readAccess(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return FileFault(FileFaultKind::Missing, path.string() + " does not exist");
        }
        if (error == EACCES) {
            // A folder above cannot be entered: name the nearest one that refuses.
            for (auto folder = path.parent_path(); !folder.empty(); folder = folder.parent_path()) {
                struct stat above {};
                if (::stat(folder.c_str(), &above) == 0 && ::access(folder.c_str(), X_OK) != 0) {
                    return denied(folder, path, above);
                }
                // The parent of the root is the root itself, so without this the loop would never
                // end.
                if (folder == folder.root_path()) break;
            }
        }
        return FileFault(FileFaultKind::Other, "cannot read " + path.string() + ": " + std::strerror(error));
    }
    const int wanted = S_ISDIR(st.st_mode) ? (R_OK | X_OK) : R_OK;
    if (::access(path.c_str(), wanted) == 0) return std::nullopt;
    return denied(path, path, st);
}

std::filesystem::path defaultProfileFolder() { return "/etc/varnok/"; }

std::filesystem::path defaultStateFolder() { return "/var/lib/varnok/"; }

std::string machineName() {
    char name[256] = {};
    // One byte is kept back, zero from the initializer, because gethostname may leave a cut-off
    // name without its terminator.
    if (::gethostname(name, sizeof name - 1) != 0) return "unknown";
    return name;
}

std::string currentUser() {
    const uid_t uid = ::geteuid();
    const passwd* pw = ::getpwuid(uid);
    // For example, "user varnok (uid 998)", or "uid (998)" when the uid has no passwd entry.
    return (pw != nullptr ? "user " + std::string(pw->pw_name) + " (uid " : "uid (") + std::to_string(uid) + ")";
}

namespace {

// Whether a user outside the file's owner and group can get at it at all: every folder above
// must let others through. A file of mode 644 in /etc/varnok of mode 0750 is safe.
bool othersReach(const std::filesystem::path& file) {
    // Made absolute first, so that a relative name is still checked by every folder up to the
    // root. Only the others' execute bit is checked: without it, others cannot pass through.
    const auto absolute = std::filesystem::absolute(file);
    for (auto folder = absolute.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) return true;  // cannot tell: say so rather than stay quiet
        if ((st.st_mode & S_IXOTH) == 0) return false;
        if (folder == folder.root_path()) break;
    }
    return true;
}

// The installation's way: root owns the file, the service's group reads it.
std::string restrictCommand(const std::filesystem::path& file, Secret secret) {
    // The posting password for the service and those who post; the looking one for all who look.
    const char* wanted = secret == Secret::PostingPassword && ::getgrnam(kPostingGroup) != nullptr ? kPostingGroup
                         : ::getgrnam(kLookingGroup) != nullptr                                    ? kLookingGroup
                                                                                                   : nullptr;
    // For example, reader.conf with varnok-post present gives "chown root:varnok-post reader.conf
    // && chmod 640 reader.conf". A posting password falls back to the varnok group when
    // varnok-post does not exist, and to chmod 600 when neither group exists.
    const std::string name = file.string();
    if (wanted == nullptr) return "chmod 600 " + name;
    return "chown root:" + std::string(wanted) + " " + name + " && chmod 640 " + name;
}

}  // namespace

// The checks run in order and the first that matches is the only warning given. A file that cannot
// be statted gives none. The service account is not used on POSIX.
std::optional<std::string> openPermissions(const std::filesystem::path& file, Secret secret, const std::string&) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    const std::string name = file.string();
    const bool folder = S_ISDIR(st.st_mode);
    const bool secretHeld = secret != Secret::None;
    const std::string what = folder ? " (the profile folder)" : "";
    const bool reach = othersReach(file);
    // A mode open to others matters only when others can reach the file and it holds a password.
    if (reach && secretHeld && (st.st_mode & S_IROTH) != 0) {
        return name + " can be read by every user of this machine and holds a database password; restrict it with: " +
               restrictCommand(file, secret);
    }
    // Whoever can change the server named here can have the password sent to a server of theirs.
    if (reach && (st.st_mode & S_IWOTH) != 0) {
        return name + what +
               " can be changed by every user of this machine, who would choose the server the password is sent "
               "to; restrict it with: chmod o-w " +
               name;
    }
    const std::string group = groupName(st.st_gid);
    // Root's group and the two service groups may write. Any other group that can write could
    // point the service at another server.
    const bool serviceGroup = st.st_gid == 0 || group == kLookingGroup || group == kPostingGroup;
    if ((st.st_mode & S_IWGRP) != 0 && !serviceGroup) {
        return name + what + " can be changed by group " + group +
               ", who would choose the server the password is sent to; restrict it with: chmod g-w " + name;
    }
    // Only when varnok-post exists, since otherwise there is no narrower group to suggest.
    if (secret == Secret::PostingPassword && (st.st_mode & S_IRGRP) != 0 && group != kPostingGroup && st.st_gid != 0 &&
        ::getgrnam(kPostingGroup) != nullptr) {
        return name + " can be read by group " + group + " and holds the password that writes the books; " +
               "those who only look at status need it not (they have status.conf): restrict it with: chgrp " +
               kPostingGroup + " " + name;
    }
    return std::nullopt;
}

}  // namespace varnok::platform
