// The file-system calls the readers need, behind one interface: POSIX on Linux, the Windows
// API on Windows. Links are never followed, and a fault is told by what it means.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace varnok::platform {

// What separates the folders of a path here: the company settings keep it as "_".
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// What stopped a file from being opened or read.
enum class FileFaultKind {
    Missing,   // no such file (or it went away)
    NotPlain,  // a folder, pipe, device or symbolic link by that name
    Denied,    // this user may not read it
    Busy,      // another program holds it open without sharing (Windows): still being written
    TooLarge,  // larger than the caller's limit
    Other,     // an I/O error
};

class FileFault : public std::runtime_error {
public:
    FileFault(FileFaultKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    FileFaultKind kind() const noexcept { return kind_; }

private:
    FileFaultKind kind_;
};

// The AIR files and folders are named by UTF-8 texts, as the settings and the command line give
// them; the profile's files by std::filesystem::path (see platform/paths.hpp).

// Reads the whole file, refusing links and what is not a plain file; throws FileFault. A
// pipe by that name is never waited on.
std::string readWholeFile(const std::string& path, std::uintmax_t maxBytes);

// The last `count` bytes of a plain file; throws FileFault when it cannot be read (a passing
// fault must not pass for a file without its end).
std::string readTail(const std::string& path, std::size_t count);

// What a look at a name finds, without following a link.
struct FileStamp {
    bool plainFile = false;
    std::uintmax_t size = 0;
    std::int64_t modifiedNs = 0;  // last change, nanoseconds since the epoch
    double ageSeconds = 0;        // how long ago that was by the wall clock (negative: dated ahead)
};
std::optional<FileStamp> stampOf(const std::string& path);

// Opens the file for reading and closes it again: nothing when that works, else the fault.
std::optional<FileFault> tryOpen(const std::string& path);

// Copies `from` to `to`: written under a temporary name in the same folder and renamed when
// whole, so that a reader of the folder never sees half a file, and never written through a
// link or into a pipe. Nothing when copied, else why not (the path, the error and the user).
std::optional<std::string> copyWithoutFollowingLinks(const std::string& from, const std::string& to);

// True when this user may list and read the folder.
bool folderReadable(const std::string& folder);

// Whether this user can read a settings file (or list a folder), with the reason in the words
// of the person at the keyboard: nothing when it can; Missing with "… does not exist"; Denied
// with the path that refuses, who is asking, and which group would let them in.
std::optional<FileFault> readAccess(const std::filesystem::path& path);

// A folder on a drive letter mapped to a share in this user's session (Windows): a service does
// not see such a letter. The warning names the share to write instead; nothing for any other
// folder, and always nothing on Linux.
std::optional<std::string> mappedDriveWarning(const std::string& folder);

// Where the profile (VKS.txt, reader.conf) lives unless the command line says otherwise:
// /etc/varnok/ on Linux, %ProgramData%\Varnok\ on Windows.
std::filesystem::path defaultProfileFolder();
// Where the service keeps what it writes for itself: /var/lib/varnok/ on Linux,
// %ProgramData%\Varnok\state\ on Windows.
std::filesystem::path defaultStateFolder();

// Who this program runs as, for messages: "user varnok (uid 998)", "user VARNOK\svc".
std::string currentUser();
// This machine's name, for a lease that says where its holder runs.
std::string machineName();

// What a settings file holds that others must not have.
enum class Secret {
    None,             // VKS.txt, the profile folder: whoever changes them chooses the server
    LookingPassword,  // status.conf: the read-only account, for those who look (group varnok)
    PostingPassword,  // reader.conf: the account that writes the books, for the service and
                      // those who post by hand (group varnok-post) only
};
inline constexpr const char* kLookingGroup = "varnok";
inline constexpr const char* kPostingGroup = "varnok-post";

// A warning when the file (or folder) can be changed by anyone but root, its owner and the
// service's groups, or read beyond those the secret is for (NULL DACLs and every account's ACE
// on Windows); the message ends with the command that mends it. `serviceAccount` is the
// Windows service's account, which the advice keeps in.
std::optional<std::string> openPermissions(const std::filesystem::path& file, Secret secret,
                                           const std::string& serviceAccount = {});

}  // namespace varnok::platform
