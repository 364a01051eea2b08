// The installed unit read as systemd reads it: the unit file, then its drop-ins in order.
#include "platform/service_folders.hpp"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "platform/files.hpp"

namespace varnok::platform {
namespace {

constexpr const char* kUnit = "varnok-reader.service";

// VARNOK_UNIT_ROOT: where tests put a unit of their own (normally "/").
std::filesystem::path root() {
    const char* r = std::getenv("VARNOK_UNIT_ROOT");
    // An empty VARNOK_UNIT_ROOT counts as unset.
    return r != nullptr && *r != '\0' ? std::filesystem::path(r) : std::filesystem::path("/");
}

// Strips spaces, tabs and carriage returns from both ends. For example, "  a b \r" gives "a b",
// and an all-blank line gives an empty string.
std::string trimmed(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r");
    const auto b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The [Service] settings of the unit and its drop-ins: each key's values in order (an empty
// assignment of a list setting clears what came before, as systemd has it).
std::map<std::string, std::vector<std::string>> serviceSettings() {
    std::map<std::string, std::vector<std::string>> settings;
    std::vector<std::filesystem::path> files;
    // Only the first unit file found counts. The search runs from /etc through /run to the vendor
    // folders, so an administrator's copy in /etc hides the packaged one.
    for (const char* dir :
         {"etc/systemd/system", "run/systemd/system", "usr/lib/systemd/system", "lib/systemd/system"}) {
        const auto unit = root() / dir / kUnit;
        if (std::filesystem::exists(unit)) {
            files.push_back(unit);
            break;
        }
    }
    if (files.empty()) return settings;
    std::vector<std::filesystem::path> dropIns;
    // Drop-ins are gathered from every folder. A missing .d folder only sets ec and yields no
    // entries.
    for (const char* dir :
         {"usr/lib/systemd/system", "lib/systemd/system", "run/systemd/system", "etc/systemd/system"}) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(root() / dir / (std::string(kUnit) + ".d"), ec)) {
            if (e.path().extension() == ".conf") dropIns.push_back(e.path());
        }
    }
    // Drop-ins are applied in order of file name, whatever folder they came from, so 10-a.conf is
    // read before 20-b.conf.
    std::sort(dropIns.begin(), dropIns.end(), [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
    files.insert(files.end(), dropIns.begin(), dropIns.end());
    for (const auto& file : files) {
        std::ifstream in(file);
        std::string line, section;
        while (std::getline(in, line)) {
            line = trimmed(line);
            if (line.empty() || line[0] == '#' || line[0] == ';') continue;
            // Any line starting with '[' switches the section, and only keys under exactly
            // [Service] are kept.
            if (line[0] == '[') {
                section = line;
                continue;
            }
            const auto eq = line.find('=');
            if (section != "[Service]" || eq == std::string::npos) continue;
            const std::string key = trimmed(line.substr(0, eq));
            const std::string value = trimmed(line.substr(eq + 1));
            // An empty assignment clears the key's list. For example, ReadWritePaths=/a, then
            // ReadWritePaths=, then ReadWritePaths=/b leaves only /b.
            auto& values = settings[key];
            if (value.empty()) {
                values.clear();
            } else {
                values.push_back(value);
            }
        }
    }
    // This is set last, so it replaces any line with the same key. Callers read it to name the
    // unit in messages, and a non-empty map always means a unit file was found.
    settings["(unit)"] = {files.front().string()};
    return settings;
}

// The last value wins, as for single-value settings. A key that is absent or cleared gives an
// empty string.
std::string last(const std::map<std::string, std::vector<std::string>>& s, const std::string& key) {
    const auto it = s.find(key);
    return it == s.end() || it->second.empty() ? std::string() : it->second.back();
}

// A lexical prefix test after both paths are normalised and trailing slashes dropped. /home/ann is
// under /home, /homework is not, and every path is under /. Links are not resolved here.
bool under(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto p = path.lexically_normal().string();
    auto f = folder.lexically_normal().string();
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return p == f || (p.starts_with(f) && (f == "/" || p[f.size()] == '/'));
}

}  // namespace

// access() checks with this process's real user and groups. On failure, the errno text says why,
// followed by the current user.
std::optional<std::string> folderNotWritable(const std::string& folder) {
    if (::access(folder.c_str(), W_OK | X_OK) == 0) return std::nullopt;
    const std::string why = std::strerror(errno);
    return why + " for " + currentUser();
}

// Empty when no unit file is installed. A unit without User= runs as root.
std::string serviceAccount() {
    const auto settings = serviceSettings();
    if (settings.empty()) return {};
    const std::string user = last(settings, "User");
    return user.empty() ? "root" : user;
}

std::optional<std::string> folderNotWritableBy(const std::string& folder, const std::string& account) {
    const passwd* pw = ::getpwnam(account.c_str());
    if (pw == nullptr) return std::nullopt;  // no such user here: nothing to judge by
    // Root is never refused, and a folder that cannot be stat'ed is not judged either.
    if (pw->pw_uid == 0) return std::nullopt;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
    const mode_t w = S_IWUSR | S_IXUSR;
    // Follows the kernel's choice of a single permission class. The owner bits alone decide for
    // the owner, otherwise the group bits for a member, otherwise the other bits. Creating entries
    // needs both w and x.
    if (st.st_uid == pw->pw_uid) {
        if ((st.st_mode & w) == w) return std::nullopt;
    } else {
        // When 64 slots are too few, getgrouplist returns -1 and sets count to the size it needs,
        // so the list is resized and fetched again.
        int count = 64;
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        if (::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count) < 0) {
            groups.resize(static_cast<std::size_t>(count));
            ::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count);
        }
        groups.resize(static_cast<std::size_t>(std::max(count, 0)));
        const bool member = std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
        const mode_t wg = S_IWGRP | S_IXGRP, wo = S_IWOTH | S_IXOTH;
        if (member && (st.st_mode & wg) == wg) return std::nullopt;
        if (!member && (st.st_mode & wo) == wo) return std::nullopt;
    }
    const group* g = ::getgrgid(st.st_gid);
    const passwd* owner = ::getpwuid(st.st_uid);
    char mode[8];
    // Only the permission bits, as three octal digits, for example 755.
    std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
    return "the service's user " + account + " may not write there (mode " + mode + ", owner " +
           (owner != nullptr ? std::string(owner->pw_name) : std::to_string(st.st_uid)) + ", group " +
           (g != nullptr ? std::string(g->gr_name) : std::to_string(st.st_gid)) + "): for example 'chown " + account +
           " " + folder + "', or 'chgrp " + account + " " + folder + " && chmod g+rwx " + folder + "'";
}

std::optional<std::string> sandboxRefuses(const std::string& folder) {
    const auto settings = serviceSettings();
    if (settings.empty()) return std::nullopt;
    // The existing part of the path is resolved through links, so a link that leads into /home is
    // still caught.
    const std::filesystem::path path = std::filesystem::weakly_canonical(folder);
    const std::string unit = last(settings, "(unit)");
    const std::string protectHome = last(settings, "ProtectHome");
    // Each of these ProtectHome values hides or closes /home, /root and /run/user to the service.
    if ((protectHome == "yes" || protectHome == "true" || protectHome == "read-only" || protectHome == "tmpfs") &&
        (under(path, "/home") || under(path, "/root") || under(path, "/run/user"))) {
        return "the service's sandbox hides or closes " + folder + " (ProtectHome=" + protectHome + " in " + unit +
               "): keep the sub-agents' folders outside /home, or set ProtectHome=no with 'systemctl edit "
               "varnok-reader'";
    }
    // Only the exact value yes is recognised for PrivateTmp.
    if (last(settings, "PrivateTmp") == "yes" && (under(path, "/tmp") || under(path, "/var/tmp"))) {
        return "the service's sandbox gives it a /tmp of its own, so " + folder + " (PrivateTmp=yes in " + unit +
               ") is not the folder the sub-agent sees: keep the folder outside /tmp";
    }
    // Without ProtectSystem=strict, nothing about writability is checked further.
    if (last(settings, "ProtectSystem") != "strict") return std::nullopt;
    const auto it = settings.find("ReadWritePaths");
    if (it != settings.end()) {
        for (const auto& line : it->second) {
            std::size_t at = 0;
            // A ReadWritePaths value may list several paths separated by single spaces. A leading
            // - or + is removed before comparing, so "-/srv/a /srv/b" gives /srv/a and /srv/b.
            while (at < line.size()) {
                const auto end = std::min(line.find(' ', at), line.size());
                std::string one = line.substr(at, end - at);
                at = end + 1;
                if (one.empty()) continue;
                if (one[0] == '-' || one[0] == '+') one.erase(0, 1);
                // The folder passes as soon as it lies at or beneath any listed path.
                if (under(path, one)) return std::nullopt;
            }
        }
    }
    // Reached when ProtectSystem=strict is set and no ReadWritePaths entry covers the folder.
    return "the service's sandbox keeps it from writing into " + folder + " (ProtectSystem=strict in " + unit +
           ", and no ReadWritePaths= holds it): add it with 'systemctl edit varnok-reader':\n  [Service]\n  "
           "ReadWritePaths=" +
           folder;
}

}  // namespace varnok::platform
