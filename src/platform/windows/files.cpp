// The readers' file-system calls on Windows: CreateFileW opening a link itself, never its
// target, and sharing the file with the reservation system that may still be writing it.
#include "platform/files.hpp"

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>
// After windows.h, which it needs.
#include <winnetwk.h>

#include <vector>

#include "platform/paths.hpp"
#include "platform/service.hpp"
#include "platform/windows/access_list.hpp"
#include "platform/windows/known_folders.hpp"
#include "platform/windows/wide.hpp"

namespace varnok::platform {
namespace {

using windows::Handle;

// Lets the program that writes a ticket file keep reading, writing, renaming or deleting it while
// this process holds it open, so a read here does not hold up the writer.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Turns a Win32 error from opening `path` into a FileFault whose kind tells the caller what
// happened. A bad name counts as a missing file. A sharing or lock violation means the writer
// opened the file without sharing it, so it is reported as Busy. Only a denial names the current
// user, since that is the account whose rights must change.
FileFault openFault(const std::string& path, DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return {FileFaultKind::Missing, "cannot read " + path + ": no such file"};
        case ERROR_ACCESS_DENIED:
            return {FileFaultKind::Denied,
                    "cannot read " + path + ": " + windows::errorText(error) + " for " + currentUser()};
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return {FileFaultKind::Busy, path + " is still open in the program writing it"};
        default:
            return {FileFaultKind::Other, "cannot open " + path + ": " + windows::errorText(error)};
    }
}

// FILE_FLAG_OPEN_REPARSE_POINT opens a link (or junction) itself, which is then turned away.
HANDLE openForReading(const std::string& path) {
    return ::CreateFileW(windows::widen(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// A file is plain when none of the folder, link (reparse point) or device bits are set. Other
// bits, such as hidden or read-only, do not matter.
bool plain(DWORD attributes) {
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// FILETIME counts 100 ns ticks since 1601. Subtracting the 1970 offset and multiplying by 100
// gives nanoseconds since the Unix epoch. For example, kEpochTicks + 10,000,000 ticks gives
// 1,000,000,000 ns, one second after 1970. A time before 1970 comes out negative.
std::int64_t nanosecondsSinceEpoch(const FILETIME& t) {
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    constexpr std::int64_t kEpochTicks = 116444736000000000;  // 1601-01-01 to 1970-01-01, in 100 ns
    return (ticks - kEpochTicks) * 100;
}

// A folder or a link by the file's name is told by its attributes: opening a folder fails as
// "access denied", which would read as a fault of permissions.
std::optional<FileFault> notPlain(const std::string& path) {
    // When the attributes cannot be read, nothing is said here; the open that follows reports why
    // (missing, denied).
    const DWORD attributes = ::GetFileAttributesW(windows::widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || plain(attributes)) return std::nullopt;
    return FileFault(FileFaultKind::NotPlain, (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                                                  ? "not a plain file (a symbolic link by that name)"
                                                  : "not a plain file (a folder, pipe or device by that name)");
}

}  // namespace

// Checks by name first, then checks the opened handle again in case the name came to point at
// something else in between. GetFileType rules out pipes and character devices that still open.
std::string readWholeFile(const std::string& path, std::uintmax_t maxBytes) {
    if (auto fault = notPlain(path)) throw *fault;
    const Handle file(openForReading(path));
    if (!file.valid()) throw openFault(path, ::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info) || ::GetFileType(file.get()) != FILE_TYPE_DISK) {
        throw FileFault(FileFaultKind::NotPlain, "not a plain file (a folder, pipe or device by that name)");
    }
    if (!plain(info.dwFileAttributes)) {
        throw FileFault(FileFaultKind::NotPlain, (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                                                     ? "not a plain file (a symbolic link by that name)"
                                                     : "not a plain file (a folder, pipe or device by that name)");
    }
    // The size is taken from the handle and refused before reading. The loop checks it again
    // because the writer may still be appending. For example, with maxBytes 1000 and a file of 900
    // bytes at open, a first ReadFile that returns 1100 bytes throws TooLarge with 1100.
    const std::uintmax_t size = (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const auto tooLarge = [](std::uintmax_t n) {
        return FileFault(FileFaultKind::TooLarge, "a file of " + std::to_string(n) + " bytes");
    };
    if (size > maxBytes) throw tooLarge(size);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    std::vector<char> buffer(65536);
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
            throw FileFault(FileFaultKind::Other, "cannot read " + path + ": " + windows::errorText(::GetLastError()));
        }
        if (n == 0) break;
        bytes.append(buffer.data(), n);
        if (bytes.size() > maxBytes) throw tooLarge(bytes.size());  // it grew while being read
    }
    return bytes;
}

// Returns at most the last `count` bytes. For example, with a 10,000-byte file and count 4096, the
// read starts at 5904 and takes 4096 bytes. A file shorter than `count` is read whole from 0. It
// is a single ReadFile, and the result is cut down to what actually came, which can be less if the
// file shrank after its size was taken.
std::string readTail(const std::string& path, std::size_t count) {
    if (auto fault = notPlain(path)) throw *fault;
    const Handle file(openForReading(path));
    if (!file.valid()) throw openFault(path, ::GetLastError());
    const auto failed = [&path] {
        return FileFault(FileFaultKind::Other, "cannot read " + path + ": " + windows::errorText(::GetLastError()));
    };
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) throw failed();
    const auto total = static_cast<std::size_t>(size.QuadPart);
    const std::size_t from = total > count ? total - count : 0;
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(from);
    if (!::SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN)) throw failed();
    std::string tail(total - from, '\0');
    DWORD n = 0;
    if (!::ReadFile(file.get(), tail.data(), static_cast<DWORD>(tail.size()), &n, nullptr)) throw failed();
    tail.resize(n);
    return tail;
}

// Reads the attributes by name without opening the file. A link or folder gives plainFile false,
// and an unreachable path gives nothing. ageSeconds is negative when the file's write time lies
// ahead of the system clock.
std::optional<FileStamp> stampOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(windows::widen(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    FileStamp s;
    s.plainFile = plain(data.dwFileAttributes);
    s.size = (static_cast<std::uintmax_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    s.modifiedNs = nanosecondsSinceEpoch(data.ftLastWriteTime);
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    s.ageSeconds = static_cast<double>(nanosecondsSinceEpoch(now) - s.modifiedNs) / 1e9;
    return s;
}

// Runs the same checks and open as readWholeFile without reading anything. Handle closes the file
// on return, so the writer is not held up.
std::optional<FileFault> tryOpen(const std::string& path) {
    if (auto fault = notPlain(path)) return fault;
    const Handle file(openForReading(path));
    if (!file.valid()) return openFault(path, ::GetLastError());
    return std::nullopt;
}

// Opens `from` the way readWholeFile does. A failure to open is reported with the current user's
// name, because the usual cause is that account's rights.
std::optional<std::string> copyWithoutFollowingLinks(const std::string& from, const std::string& to) {
    const Handle in(openForReading(from));
    if (!in.valid()) {
        const std::string why = windows::errorText(::GetLastError());
        return "cannot read " + from + ": " + why + " for " + currentUser();
    }
    // Written aside and renamed: whoever watches the folder (a sub-agent's sync) never meets
    // half a file, and a link planted by the final name is replaced, not written through.
    const std::string aside = to + ".part-" + std::to_string(::GetCurrentProcessId());
    const std::wstring wideAside = windows::widen(aside);
    const DWORD existing = ::GetFileAttributesW(wideAside.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES && !plain(existing)) return aside + " is not a plain file";
    Handle out(::CreateFileW(wideAside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!out.valid()) {
        const std::string why = windows::errorText(::GetLastError());
        return "cannot write " + aside + ": " + why + " for " + currentUser();
    }
    // Closes this process's handle before deleting the side file, so its own open handle does not
    // keep the file in place. After the handle is released, out.valid() is false, so a rename
    // failure does not close it a second time.
    const auto failed = [&](const char* what) {
        std::string reason = std::string(what) + " " + aside + ": " + windows::errorText(::GetLastError());
        if (out.valid()) ::CloseHandle(out.release());
        ::DeleteFileW(wideAside.c_str());
        return reason;
    };
    std::vector<char> buffer(65536);
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
            return failed("cannot read the source of");
        }
        if (n == 0) break;
        DWORD written = 0;
        if (!::WriteFile(out.get(), buffer.data(), n, &written, nullptr) || written != n) return failed("cannot write");
    }
    // The data is flushed before the rename, and MOVEFILE_WRITE_THROUGH waits for the move itself,
    // so the final name never shows a file whose bytes are not yet on disk.
    if (!::FlushFileBuffers(out.get())) return failed("cannot write");
    ::CloseHandle(out.release());
    if (!::MoveFileExW(wideAside.c_str(), windows::widen(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return failed("cannot rename");
    }
    return std::nullopt;
}

// Only a drive-letter path ("X:...") is judged; a \\server\share path or a relative one gives
// nothing. A local drive gives nothing. A remote drive, or a letter with a known network
// connection, always gives a warning. A letter that does not exist gives a warning only inside the
// service.
std::optional<std::string> mappedDriveWarning(const std::string& folder) {
    if (folder.size() < 2 || folder[1] != ':') return std::nullopt;
    const std::wstring drive = windows::widen(folder.substr(0, 2));
    const UINT type = ::GetDriveTypeW((drive + L"\\").c_str());
    std::string share;
    wchar_t remote[1024] = {};
    DWORD size = static_cast<DWORD>(std::size(remote));
    if (::WNetGetConnectionW(drive.c_str(), remote, &size) == NO_ERROR) share = windows::narrow(remote);
    if (type != DRIVE_REMOTE && share.empty()) {
        // A letter that is not there at all, seen by the service: most likely a user's mapping.
        if (type != DRIVE_NO_ROOT_DIR || !runningAsService()) return std::nullopt;
        return folder + " is on drive " + folder.substr(0, 2) +
               ", which this service does not have: a service cannot see a user's mapped drives; name the "
               "folder as \\\\server\\share\\... instead";
    }
    // For example, "Z:\tickets" on Z: mapped to \\srv\data suggests "\\srv\data\tickets". When the
    // share is unknown, a generic \\server\share\... form is suggested instead.
    const std::string instead = share.empty() ? "\\\\server\\share\\..." : share + folder.substr(2);
    return folder + " is on drive " + folder.substr(0, 2) + (share.empty() ? "" : ", mapped to " + share) +
           ": a service cannot see a user's mapped drives; use " + instead;
}

// Checks that the folder can be listed. Any failure of FindFirstFileW, whether refused or missing,
// counts as unreadable without telling which.
bool folderReadable(const std::string& folder) {
    WIN32_FIND_DATAW found{};
    // The folder as the settings keep it ends with its separator: a second one before the "*"
    // is refused for a share (\\server\share\\*).
    std::wstring pattern = windows::widen(folder);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    return true;
}

// A folder is judged by listing it, and a refusal is worded as access denied. A file is opened
// without FILE_FLAG_OPEN_REPARSE_POINT, so a link is judged by its target, unlike in
// openForReading.
std::optional<FileFault> readAccess(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(windows::widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) {
            return FileFault(FileFaultKind::Missing, textOf(path) + " does not exist");
        }
        return openFault(textOf(path), error);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        if (folderReadable(textOf(path))) return std::nullopt;
        return openFault(textOf(path), ERROR_ACCESS_DENIED);
    }
    const Handle file(::CreateFileW(windows::widePath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return openFault(textOf(path), ::GetLastError());
    return std::nullopt;
}

// Appending "" gives the path a trailing separator, the form in which the settings keep folders.
std::filesystem::path defaultProfileFolder() { return windows::varnokData() / ""; }

// The service's status line lies beside the profile, where status finds it.
std::filesystem::path defaultStateFolder() { return windows::varnokData() / ""; }

// The buffer holds the longest NetBIOS computer name and its terminator. "unknown" is returned
// when the call fails.
std::string machineName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    return ::GetComputerNameW(name, &size) ? windows::narrow(name) : "unknown";
}

// 257 characters is the longest user name plus its terminator. The result reads "user NAME" so it
// fits messages such as "... for user NAME".
std::string currentUser() {
    wchar_t name[257] = {};
    DWORD size = 257;
    return ::GetUserNameW(name, &size) ? "user " + windows::narrow(name) : "this user";
}

namespace {

// "DOMAIN\name" of an account, or its SID's text when it has no name here.
std::string accountOf(PSID sid) {
    // Gives "DOMAIN\name" when the SID resolves on this machine. Otherwise it gives the SID's
    // "S-1-..." text, and "an unknown account" when even that fails.
    wchar_t name[256] = {}, domain[256] = {};
    DWORD nameSize = 256, domainSize = 256;
    SID_NAME_USE use{};
    if (::LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) {
        return domain[0] != L'\0' ? windows::narrow(domain) + "\\" + windows::narrow(name) : windows::narrow(name);
    }
    LPWSTR text = nullptr;
    if (::ConvertSidToStringSidW(sid, &text)) {
        std::string out = windows::narrow(text);
        ::LocalFree(text);
        return out;
    }
    return "an unknown account";
}

// The SID of an account named as the service's account is ("NT AUTHORITY\LocalService",
// ".\svc", "DOMAIN\svc"); nothing for LocalSystem or a name not known here.
std::vector<BYTE> sidOf(std::string account) {
    // No SID is given for LocalSystem or an empty account; judgeAccessList then has no service
    // account to exempt. A ".\" prefix is removed before the lookup. The first LookupAccountNameW
    // call only asks for the buffer sizes, and a zero SID size means the name is not known here.
    if (account.empty() || account == "LocalSystem") return {};
    if (account.starts_with(".\\")) account = account.substr(2);
    DWORD sidSize = 0, domainSize = 0;
    SID_NAME_USE use{};
    const std::wstring wide = windows::widen(account);
    ::LookupAccountNameW(nullptr, wide.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use);
    if (sidSize == 0) return {};
    std::vector<BYTE> sid(sidSize);
    std::wstring domain(domainSize, L'\0');
    if (!::LookupAccountNameW(nullptr, wide.c_str(), sid.data(), &sidSize, domain.data(), &domainSize, &use)) {
        return {};
    }
    return sid;
}

}  // namespace

namespace windows {

// Looks only at allow entries that apply to the file itself. It skips SYSTEM, Administrators and
// the service's own account, then returns a warning for the first other account found. Any write
// right is enough to warn. A read right warns only when the file holds a secret, except for the
// Users group when the secret is LookingPassword. For example, with account ".\svc" and
// LookingPassword, the suggested command ends: *S-1-5-32-544:F ".\svc":R *S-1-5-32-545:R.
std::optional<std::string> judgeAccessList(const PACL dacl, const std::string& name, Secret secret,
                                           const std::string& serviceAccount) {
    // By SID, so that the command works on a Windows in any language: *S-1-5-18 is SYSTEM and
    // *S-1-5-32-544 the Administrators group; the service's own account keeps reading.
    std::string mend = "icacls \"" + name + "\" /inheritance:r /grant:r *S-1-5-18:F *S-1-5-32-544:F";
    const std::vector<BYTE> service = sidOf(serviceAccount);
    if (!service.empty()) mend += " \"" + serviceAccount + "\":R";
    if (secret == Secret::LookingPassword) mend += " *S-1-5-32-545:R";  // those who look: the Users group
    // A NULL DACL lets everyone do everything.
    if (dacl == nullptr) {
        return name +
               " has no access list at all (a NULL DACL): every account may read and change it; restrict it "
               "with: " +
               mend;
    }
    // GENERIC_ALL counts as both reading and writing. DELETE counts as writing, because whoever
    // may delete the file can put another in its place.
    const DWORD readRights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;
    const DWORD writeRights =
        FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | DELETE;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        // Entries that cannot be read, and every entry that is not an allow entry, are passed
        // over.
        if (!::GetAce(dacl, i, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            continue;
        }
        if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;  // for what the folder holds, not itself
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        const PSID sid = reinterpret_cast<PSID>(&ace->SidStart);
        const bool trusted = ::IsWellKnownSid(sid, WinLocalSystemSid) ||
                             ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
                             (!service.empty() && ::EqualSid(sid, const_cast<BYTE*>(service.data())));
        if (trusted) continue;
        const bool reads = (ace->Mask & readRights) != 0;
        const bool writes = (ace->Mask & writeRights) != 0;
        if (writes) {
            return name + " can be changed by " + accountOf(sid) +
                   ", who would choose the server the password is sent to; restrict it with: " + mend;
        }
        const bool looker = secret == Secret::LookingPassword && ::IsWellKnownSid(sid, WinBuiltinUsersSid);
        if (reads && secret != Secret::None && !looker) {
            return name + " can be read by " + accountOf(sid) +
                   " and holds a database password; restrict it with: " + mend;
        }
    }
    return std::nullopt;
}

}  // namespace windows

// When the security information cannot be read, nothing is reported. `dacl` points inside
// `descriptor`, so Freed releases the descriptor only after judgeAccessList has returned.
std::optional<std::string> openPermissions(const std::filesystem::path& file, Secret secret,
                                           const std::string& serviceAccount) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(windows::widePath(file).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    struct Freed {
        PSECURITY_DESCRIPTOR d;
        ~Freed() { ::LocalFree(d); }
    } freed{descriptor};
    return windows::judgeAccessList(dacl, textOf(file), secret, serviceAccount);
}

}  // namespace varnok::platform
