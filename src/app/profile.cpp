// The rules of the two profile files.
#include "app/profile.hpp"

#include <stdexcept>

#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/service_folders.hpp"
#include "text/ascii.hpp"
#include "text/conversion_error.hpp"
#include "text/numbers.hpp"
#include "text/text_file.hpp"

namespace varnok::app {
namespace {

// Uppercases ASCII letters only, which is enough for comparing site keys without regard to case.
std::string upper(std::string_view s) { return text::asciiUpper(s); }

// A line holding only characters that trim removes counts as blank, just like an empty line.
bool blank(std::string_view s) { return text::trim(s).empty(); }

// Both connections get the same server, user and password; each caller sets the database, and the
// port where there is one, separately.
void setBoth(db::ConnectionSettings& a, db::ConnectionSettings& b, const std::string& server, const std::string& user,
             const std::string& password) {
    for (auto* c : {&a, &b}) {
        c->server = server;
        c->user = user;
        c->password = password;
    }
}

}  // namespace

// A set but empty VARNOK_PROFILE_DIR counts as unset, so the platform's default folder is used.
std::filesystem::path defaultProfileDir() {
    const std::string env = platform::environmentVariable("VARNOK_PROFILE_DIR");
    if (!env.empty()) return platform::pathOf(env);
    return platform::defaultProfileFolder();
}

std::string readTextFile(const std::filesystem::path& file) {
    const std::string name = platform::textOf(file);
    std::string bytes;
    try {
        // A profile is a few lines; a megabyte is no profile.
        bytes = platform::readWholeFile(name, std::uintmax_t{1024} * 1024);
    } catch (const platform::FileFault& fault) {
        // When the read fails, readAccess is asked for a more specific reason; if it gives one,
        // that message replaces the raw read fault. Either way callers see only
        // std::runtime_error.
        if (const auto refused = platform::readAccess(file)) throw std::runtime_error(refused->what());
        throw std::runtime_error("cannot read " + name + ": " + fault.what());
    }
    // Notepad saves UTF-8 with a byte-order mark, or UTF-16 when "Unicode" is chosen.
    return text::utf8FromTextFile(bytes, name);
}

// For example, content "a\r\nb\nc" with count 5 gives "a", "b", "c", "", "". A lone CR also ends a
// line, and lines past count are never split off.
std::vector<std::string> readProfileLines(const std::filesystem::path& file, std::size_t count) {
    const std::string content = readTextFile(file);
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < content.size() && lines.size() < count) {
        const auto end = content.find_first_of("\r\n", i);
        if (end == std::string::npos) {
            lines.push_back(content.substr(i));
            break;
        }
        lines.push_back(content.substr(i, end - i));
        // A CRLF pair is stepped over as one ending so it does not yield an extra empty line. A
        // lone CR or LF, or a CR at the very end, advances one character.
        i = end + ((content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n') ? 2 : 1);
    }
    // Pads with empty strings so callers may index lines[0] to lines[count-1] unchecked. The loop
    // stops at count, so this never truncates.
    lines.resize(count);
    return lines;
}

ProfileResult applyProfile(const std::filesystem::path& dir, const ReaderConf& conf, db::ConnectionSettings& first,
                           db::ConnectionSettings& second) {
    ProfileResult result;
    const auto site = dir / kSiteProfileName;
    const std::string siteName = platform::textOf(site);
    std::error_code ec;
    // With the error_code overload, a failed existence check returns false, so the fall-back file
    // is read instead.
    if (std::filesystem::exists(site, ec)) {
        if (auto warning = platform::openPermissions(site, platform::Secret::None, platform::serviceAccount()))
            result.notes.push_back(std::move(*warning));
        const auto lines = readProfileLines(site, 5);
        const std::string& key = lines[0];
        const std::string& server = lines[2];
        const std::string& database = lines[3];
        const std::string& user = lines[4];
        // Explicit lines win over the site key; the server is taken as written.
        if (!blank(server) && !database.empty() && !user.empty()) {
            setBoth(first, second, server, user, conf.password);
            first.database = database;
            second.database = database;
            result.source = siteName + " (explicit server, database and user)";
            return result;
        }
        // The key is trimmed and uppercased, so " misrata " matches a row keyed "Misrata". Row
        // keys are uppercased but not trimmed.
        const std::string wanted = upper(text::trim(key));
        // Rows are tried in file order, and the first match wins.
        for (const auto& row : conf.sites) {
            if (upper(row.key) != wanted) continue;
            // A line 3 shorter than 9 characters cannot be a real server name here; the
            // site's default server stands in for it.
            const std::string& chosen = server.size() >= 9 ? server : row.server;
            setBoth(first, second, chosen, row.user, conf.password);
            first.database = row.database;
            second.database = row.database;
            result.source = siteName + " (site " + row.key + ")";
            if (!blank(server) && &chosen != &server) {
                std::string note = siteName;
                note += " line 3 '" + server + "' is shorter than 9 characters and is not used: the site's server ";
                note += row.server + " is";
                result.notes.push_back(std::move(note));
            }
            return result;
        }
        result.outcome = ProfileResult::Outcome::UnknownSite;
        result.source = siteName;
        std::string known;
        // Keys are joined as written in reader.conf, for example "TIP, BEN".
        for (const auto& row : conf.sites) known += (known.empty() ? "" : ", ") + row.key;
        std::string missing;
        // Here the database and user are tested with blank(), unlike the explicit branch. At least
        // one line is always listed, because every case with all three lines filled returned
        // above.
        for (const auto& [line, what] : {std::pair{&server, "3 (the server)"}, std::pair{&database, "4 (the database)"},
                                         std::pair{&user, "5 (the user)"}}) {
            if (blank(*line)) missing += (missing.empty() ? "line " : ", line ") + std::string(what);
        }
        // "is" or "are" depends on whether more than one line was listed, which shows as a comma
        // in missing.
        result.message =
            "site '" + std::string(text::trim(key)) + "' of " + siteName + " is not listed in " +
            platform::textOf(conf.file) + " (" +
            (known.empty() ? std::string("it lists no [[site]]") : "its sites: " + known) +
            "), and without a listed site the file must name the server, database and user itself: " + missing + " " +
            (missing.find(',') == std::string::npos ? "is" : "are") + " empty";
        return result;
    }

    // This file is reached only when the site file does not exist. readProfileLines throws if this
    // one is missing too.
    const auto fallback = dir / kFallbackProfileName;
    const std::string fallbackName = platform::textOf(fallback);
    const auto lines = readProfileLines(fallback, 6);
    if (auto warning = platform::openPermissions(fallback, platform::Secret::None, platform::serviceAccount()))
        result.notes.push_back(std::move(*warning));
    setBoth(first, second, lines[0], lines[1], conf.password);
    result.source = fallbackName;
    if (!blank(lines[4])) {
        try {
            const auto port = text::toInteger(lines[4]);
            // Out-of-range values such as "0" or "70000" are thrown as ConversionError so they
            // share the catch below with values toInteger rejects.
            if (port <= 0 || port > 65535) {
                throw text::ConversionError("'" + lines[4] + "' is not a valid port number", lines[4]);
            }
            first.port = static_cast<unsigned>(port);
            second.port = static_cast<unsigned>(port);
        } catch (const text::ConversionError& e) {
            result.outcome = ProfileResult::Outcome::Failed;
            // The server and user set above stay in the settings even when the outcome is Failed.
            result.message = fallbackName + " line 5 (port): " + e.what();
            return result;
        }
    }
    first.database = blank(lines[5]) ? "varnokdata16" : lines[5];
    return result;
}

}  // namespace varnok::app
