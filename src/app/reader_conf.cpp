// Parsing of reader.conf with toml++.
#include "app/reader_conf.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "app/profile.hpp"
#include "app/unlock_code.hpp"
#include "db/connection.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/service_folders.hpp"
#include "text/numbers.hpp"

namespace varnok::app {
namespace {

// A missing key returns fallback, and "" is returned as written. Any non-string value, such as a
// number or bool, raises ConfigError.
std::string optionalText(const toml::table& table, const char* key, const std::string& fallback,
                         const std::string& where) {
    const toml::node* node = table.get(key);
    if (node == nullptr) return fallback;
    if (const auto value = node->value<std::string>()) return *value;
    throw ConfigError(where + ": '" + key + "' must be a text in double quotes");
}

// toml++'s value<double> also accepts integers, so connect_timeout = 5 passes. The bounds are
// inclusive, 0 to most.
double seconds(const toml::table& table, const char* key, double fallback, double most, const std::string& where) {
    const toml::node* node = table.get(key);
    if (node == nullptr) return fallback;
    const auto value = node->value<double>();
    if (!value || *value < 0 || *value > most) {
        throw ConfigError(where + ": '" + key + "' must be a number of seconds from 0 to " +
                          std::to_string(static_cast<long>(most)));
    }
    return *value;
}

// Only a TOML boolean passes; "true" in quotes or 1 raises ConfigError.
bool flag(const toml::table& table, const char* key, bool fallback, const std::string& where) {
    const toml::node* node = table.get(key);
    if (node == nullptr) return fallback;
    const auto value = node->value<bool>();
    if (!value) throw ConfigError(where + ": '" + key + "' must be true or false");
    return *value;
}

// This is true for an empty string, so callers check the length first.
bool upperLetters(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Levenshtein distance kept in a single row, where diagonal holds the previous row's value at j-1.
// For example, "pasword" against "password" gives 1.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// A misspelt key would otherwise be ignored in silence, its setting left at the default.
void rejectUnknownKeys(const toml::table& table, std::initializer_list<std::string_view> known,
                       const std::string& where) {
    // Throws on the first unknown key met. A suggestion is offered only within 3 edits, for
    // example "conect_timeout" gives "connect_timeout". On ties, the earlier name in known wins
    // because the comparison is strict.
    for (const auto& [key, value] : table) {
        const std::string_view name = key.str();
        if (std::find(known.begin(), known.end(), name) != known.end()) continue;
        std::string_view nearest;
        std::size_t best = std::string_view::npos;
        for (const auto k : known) {
            const std::size_t d = editDistance(name, k);
            if (d < best) {
                best = d;
                nearest = k;
            }
        }
        throw ConfigError(where + ": unknown setting '" + std::string(name) + "'" +
                          (best <= 3 ? "; did you mean '" + std::string(nearest) + "'?" : std::string()));
    }
}

// The password's presence is checked before unknown keys, so a missing password is reported first.
// A non-string password is caught later by optionalText.
void readDatabase(const toml::table& root, const std::string& name, ReaderConf& conf) {
    const toml::table* database = root["database"].as_table();
    if (database == nullptr || database->get("password") == nullptr) {
        throw ConfigError(name +
                          ": the setting [database] password is missing (use password = \"\" for a server "
                          "without one)");
    }
    const std::string where = name + " [database]";
    rejectUnknownKeys(*database,
                      {"password", "user", "charset", "codepage", "port", "socket", "connect_timeout", "read_timeout",
                       "write_timeout", "tls_ca", "tls_verify_server_cert", "tls_required", "servers"},
                      where);
    conf.password = optionalText(*database, "password", "", where);
    conf.user = optionalText(*database, "user", "", where);
    // Charset and codepage fall back to ReaderConf's defaults, while user and socket fall back to
    // "".
    conf.charset = optionalText(*database, "charset", conf.charset, where);
    conf.codepage = optionalText(*database, "codepage", conf.codepage, where);
    conf.socket = optionalText(*database, "socket", "", where);
    if (const toml::node* port = database->get("port")) {
        const auto value = port->value<std::int64_t>();
        if (!value || *value <= 0 || *value > 65535)
            throw ConfigError(where + ": 'port' must be a number from 1 to 65535");
        conf.port = static_cast<unsigned>(*value);
    }
    // The range check runs before the cast, so the value fits in unsigned. Fractions are dropped,
    // so 2.7 becomes 2.
    conf.connectTimeout =
        static_cast<unsigned>(seconds(*database, "connect_timeout", conf.connectTimeout, 3600, where));
    conf.readTimeout = static_cast<unsigned>(seconds(*database, "read_timeout", conf.readTimeout, 3600, where));
    conf.writeTimeout = static_cast<unsigned>(seconds(*database, "write_timeout", conf.writeTimeout, 3600, where));
    // Only connect_timeout must be at least 1; read and write timeouts may be 0.
    if (conf.connectTimeout == 0) throw ConfigError(where + ": 'connect_timeout' must be at least 1 second");
    // An empty list is accepted and leaves servers empty. Each entry is parsed by splitServer with
    // default port 3306 only to reject bad entries, and the result is discarded.
    if (const toml::node* servers = database->get("servers")) {
        const toml::array* list = servers->as_array();
        const std::string wanted = where +
                                   ": 'servers' must be a list of the cluster's nodes, such as "
                                   "servers = [\"db1\", \"db2:3307\"]";
        if (list == nullptr) throw ConfigError(wanted);
        for (const auto& node : *list) {
            const auto text = node.value<std::string>();
            if (!text || text->empty()) throw ConfigError(wanted);
            try {
                (void)db::splitServer(*text, 3306);
            } catch (const std::invalid_argument& e) {
                throw ConfigError(where + ": 'servers': " + e.what());
            }
            conf.servers.push_back(*text);
        }
    }
    conf.tlsCa = optionalText(*database, "tls_ca", "", where);
    conf.tlsVerifyServerCert = flag(*database, "tls_verify_server_cert", false, where);
    conf.tlsRequired = flag(*database, "tls_required", false, where);
    // This is checked after both keys are read, so their order in the file does not matter.
    if (conf.tlsVerifyServerCert && conf.tlsCa.empty()) {
        throw ConfigError(where + ": 'tls_verify_server_cert' needs 'tls_ca', the CA certificate to check against");
    }
}

// [[site]] is an array of tables in TOML, so site = "x" is rejected. Index is 1-based for
// messages. Duplicate keys are kept, and applyProfile uses the first.
void readSites(const toml::table& root, const std::string& name, ReaderConf& conf) {
    const toml::node* sites = root.get("site");
    if (sites == nullptr) return;
    const toml::array* rows = sites->as_array();
    if (rows == nullptr) throw ConfigError(name + ": [[site]] must be written as a list of [[site]] blocks");
    std::size_t index = 0;
    for (const auto& row : *rows) {
        ++index;
        const toml::table* t = row.as_table();
        const std::string at = name + " [[site]] number " + std::to_string(index);
        if (t == nullptr) throw ConfigError(at + " is not a block of settings");
        rejectUnknownKeys(*t, {"key", "database", "user", "server"}, at);
        SiteRow site;
        site.key = optionalText(*t, "key", "", at);
        site.database = optionalText(*t, "database", "", at);
        site.user = optionalText(*t, "user", "", at);
        site.server = optionalText(*t, "server", "", at);
        // Database, user and server may be empty; only key is required.
        if (site.key.empty()) throw ConfigError(at + ": 'key' is missing");
        conf.sites.push_back(std::move(site));
    }
}

// A list of codes of `length` capitals (or digits): an array of texts, possibly empty.
std::vector<std::string> codes(const toml::table& table, const char* key, std::vector<std::string> fallback,
                               std::size_t length, bool digits, const std::string& at, const char* example) {
    // A missing key keeps fallback (the defaults), while [] replaces them with no codes. "tip"
    // fails because it is lowercase, and "36" fails because it has two digits.
    const toml::node* node = table.get(key);
    if (node == nullptr) return fallback;
    const std::string kind = digits ? " digits" : " capitals";
    const std::string wanted = at + ": '" + key + "' must be a list of codes of " + std::to_string(length) + kind +
                               ", such as [" + example + "] (or [] for none)";
    const toml::array* list = node->as_array();
    if (list == nullptr) throw ConfigError(wanted);
    std::vector<std::string> out;
    for (const auto& item : *list) {
        const auto text = item.value<std::string>();
        const bool fits = text && text->size() == length && std::all_of(text->begin(), text->end(), [digits](char c) {
                              return digits ? (c >= '0' && c <= '9') : (c >= 'A' && c <= 'Z');
                          });
        if (!fits) throw ConfigError(wanted);
        out.push_back(*text);
    }
    return out;
}

void readReader(const toml::table& root, const std::string& name, ReaderConf& conf) {
    const toml::table* reader = root["reader"].as_table();
    if (reader == nullptr) return;
    const std::string at = name + " [reader]";
    rejectUnknownKeys(*reader,
                      {"automatic_mode", "foreign_mode", "settle_seconds", "files_per_tick", "watch_folder",
                       "air_codepage", "incomplete_after", "outage_wait", "currency", "home_country", "max_file_kb",
                       "lease_seconds", "local_airports", "excluded_carriers"},
                      at);
    conf.automaticMode = optionalText(*reader, "automatic_mode", "", at);
    conf.foreignMode = optionalText(*reader, "foreign_mode", "", at);
    conf.airCodepage = optionalText(*reader, "air_codepage", conf.airCodepage, at);
    conf.currency = optionalText(*reader, "currency", conf.currency, at);
    // This runs even when the key is absent, so the default must pass too.
    if (conf.currency.size() != 3 || !upperLetters(conf.currency)) {
        throw ConfigError(at + ": 'currency' must be a three-letter code in capitals, such as \"" +
                          air::kDefaultCurrency + "\" or \"KWD\"");
    }
    conf.homeCountry = optionalText(*reader, "home_country", conf.homeCountry, at);
    if (conf.homeCountry.size() != 2 || !upperLetters(conf.homeCountry)) {
        throw ConfigError(at + ": 'home_country' must be a two-letter country code in capitals, such as \"" +
                          air::kDefaultHomeCountry + "\" or \"KW\"");
    }
    conf.localAirports = codes(*reader, "local_airports", conf.localAirports, 3, false, at, "\"TIP\", \"BEN\"");
    conf.excludedCarriers = codes(*reader, "excluded_carriers", conf.excludedCarriers, 3, true, at, "\"368\", \"928\"");
    // Same rule as seconds() with a limit of 3600, kept inline.
    if (const toml::node* settle = reader->get("settle_seconds")) {
        const auto value = settle->value<double>();
        if (!value || *value < 0 || *value > 3600) {
            throw ConfigError(at + ": 'settle_seconds' must be a number of seconds from 0 to 3600");
        }
        conf.settleSeconds = *value;
    }
    // The limit is 7 days, 604800 seconds.
    conf.incompleteAfter = seconds(*reader, "incomplete_after", conf.incompleteAfter, 86400 * 7, at);
    conf.outageWait = seconds(*reader, "outage_wait", conf.outageWait, 86400, at);
    conf.leaseSeconds = seconds(*reader, "lease_seconds", conf.leaseSeconds, 86400, at);
    // Fractions below 1, such as 0.5, are rejected here.
    if (conf.leaseSeconds < 1) throw ConfigError(at + ": 'lease_seconds' must be at least 1");
    // Here 0 means no limit. An absent key leaves filesPerTick empty, which callers treat
    // differently from 0.
    if (const toml::node* files = reader->get("files_per_tick")) {
        const auto value = files->value<std::int64_t>();
        if (!value || *value < 0 || *value > 100000) {
            throw ConfigError(at + ": 'files_per_tick' must be a whole number, 0 for no limit");
        }
        conf.filesPerTick = static_cast<int>(*value);
    }
    conf.watchFolder = flag(*reader, "watch_folder", conf.watchFolder, at);
    // The range runs from 1 to 1048576 kilobytes.
    if (const toml::node* size = reader->get("max_file_kb")) {
        const auto value = size->value<std::int64_t>();
        if (!value || *value < 1 || *value > std::int64_t{1024} * 1024) {
            throw ConfigError(at + ": 'max_file_kb' must be a whole number of kilobytes from 1 to 1048576");
        }
        conf.maxFileKb = static_cast<unsigned>(*value);
    }
    // This is checked after both keys are read. An empty automatic_mode may equal an empty
    // foreign_mode.
    if (!conf.automaticMode.empty() && conf.automaticMode == conf.foreignMode) {
        throw ConfigError(at + ": 'automatic_mode' and 'foreign_mode' must differ");
    }
}

void readImport(const toml::table& root, const std::string& name, ReaderConf& conf) {
    const toml::table* import = root["import"].as_table();
    if (import == nullptr) return;
    const std::string at = name + " [import]";
    rejectUnknownKeys(*import, {"keep_record_days"}, at);
    // 0 keeps records for ever, and 36500 is the upper limit.
    if (const toml::node* days = import->get("keep_record_days")) {
        const auto value = days->value<std::int64_t>();
        if (!value || *value < 0 || *value > 36500) {
            throw ConfigError(at + ": 'keep_record_days' must be a whole number of days from 0 (for ever) to 36500");
        }
        conf.keepRecordDays = static_cast<unsigned>(*value);
    }
}

void readOperator(const toml::table& root, const std::string& name, ReaderConf& conf) {
    const toml::table* op = root["operator"].as_table();
    if (op == nullptr) return;
    const std::string at = name + " [operator]";
    rejectUnknownKeys(*op, {"unlock_code"}, at);
    // An empty or absent unlock_code is accepted and leaves the hash empty.
    conf.unlockCodeHash = optionalText(*op, "unlock_code", "", at);
    if (!conf.unlockCodeHash.empty() && !wellFormedUnlockHash(conf.unlockCodeHash)) {
        // A nonzero count below kLeastIterations gets its own message; every other ill-formed line
        // gets the generic one below.
        const unsigned iterations = unlockHashIterations(conf.unlockCodeHash);
        if (iterations != 0 && iterations < kLeastIterations) {
            throw ConfigError(at + ": 'unlock_code' is hashed with " + std::to_string(iterations) +
                              " iterations, fewer than the " + std::to_string(kLeastIterations) +
                              " that keep a stolen hash from giving the code away; write a new line with "
                              "`varnok-reader hash-code`");
        }
        throw ConfigError(at + ": 'unlock_code' is not a line written by `varnok-reader hash-code`");
    }
}

// What each setting takes, for a value the file's syntax could not read at all.
std::string expectedValue(std::string_view key) {
    // Only settings that are not text are listed. An unlisted key returns "", which
    // explainSyntaxError treats as a text setting.
    static const std::map<std::string_view, std::string_view> kinds = {
        {"port", "a whole number from 1 to 65535, such as port = 3306"},
        {"connect_timeout", "a whole number of seconds"},
        {"read_timeout", "a whole number of seconds"},
        {"write_timeout", "a whole number of seconds"},
        {"settle_seconds", "a number of seconds, such as settle_seconds = 2"},
        {"incomplete_after", "a number of seconds"},
        {"outage_wait", "a number of seconds"},
        {"lease_seconds", "a number of seconds"},
        {"files_per_tick", "a whole number, 0 for every waiting file"},
        {"max_file_kb", "a whole number of kilobytes"},
        {"watch_folder", "true or false"},
        {"servers", "a list of texts, such as servers = [\"db1\", \"db2:3307\"]"},
        {"tls_verify_server_cert", "true or false"},
        {"tls_required", "true or false"},
    };
    const auto it = kinds.find(key);
    if (it != kinds.end()) return std::string(it->second);
    return "";
}

// toml++'s words name the syntax ("Error while parsing boolean" for port = thirty); the IT
// person needs the setting and what it takes.
std::string explainSyntaxError(const std::string& content, std::size_t lineNumber, const std::string& description) {
    std::istringstream in(content);
    std::string line;
    // toml++ line numbers start at 1, so after reading lineNumber lines, line holds the offending
    // one.
    for (std::size_t n = 0; n < lineNumber && std::getline(in, line); ++n) {
    }
    // getline splits only at LF, so a CRLF file leaves a CR to drop.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto eq = line.find('=');
    if (eq == std::string::npos) return description;
    const std::string key(text::trim(std::string_view(line).substr(0, eq)));
    const std::string value(text::trim(std::string_view(line).substr(eq + 1)));
    // For example, tls_ca = "C:\certs\ca.pem" fails because of the backslash; single quotes keep
    // it literal.
    if (description.find("escape sequence") != std::string::npos) {
        return description +
               ": between double quotes a backslash starts an escape; write the text between "
               "single quotes, which keep it as it stands: " +
               key + " = '...'";
    }
    // Bare means the value does not open with a quote, bracket or brace. For example, port =
    // thirty gives "'port' must be a whole number from 1 to 65535, such as port = 3306, not
    // thirty".
    const bool bare = !value.empty() && value.find_first_of("\"'[{") != 0;
    if (!bare || key.empty()) return description;
    const std::string expected = expectedValue(key);
    // A text setting's value is never repeated: it may be the password.
    if (expected.empty()) return "'" + key + "' must be text in quotes, such as " + key + " = 'text'";
    return "'" + key + "' must be " + expected + ", not " + value;
}

}  // namespace

// Access is checked first, so a missing file gets its own message before the plain-file check and
// the read.
ReaderConf loadReaderConf(const std::filesystem::path& file, platform::Secret secret) {
    ReaderConf conf;
    conf.file = file;
    const std::string name = platform::textOf(file);
    if (const auto fault = platform::readAccess(file)) {
        if (fault->kind() == platform::FileFaultKind::Missing) {
            throw ConfigError(name + " does not exist; it must hold the database password as [database] password");
        }
        throw ConfigError(fault->what());
    }
    std::error_code ec;
    // With error_code, a failed status check returns false and is reported as not a plain file.
    if (!std::filesystem::is_regular_file(file, ec)) {
        throw ConfigError(name + " is not a plain file; it must hold the database password as [database] password");
    }
    std::string content;
    try {
        content = readTextFile(file);
    } catch (const std::runtime_error& e) {
        // Read failures are rewrapped so that callers catch only ConfigError.
        throw ConfigError(e.what());
    }
    toml::table root;
    try {
        root = toml::parse(content, name);
    } catch (const toml::parse_error& e) {
        const auto& where = e.source().begin;
        throw ConfigError(name + " line " + std::to_string(where.line) + ": " +
                          explainSyntaxError(content, where.line, std::string(e.description())));
    }

    // Top-level names are checked before any section is read; each reader below may throw, and the
    // first to do so ends the load.
    rejectUnknownKeys(root, {"database", "site", "reader", "import", "operator"}, name);
    readDatabase(root, name, conf);
    readSites(root, name, conf);
    readReader(root, name, conf);
    readImport(root, name, conf);
    readOperator(root, name, conf);

    // Permissions are checked only after the whole file parsed; a finding is kept as a warning,
    // not an error.
    if (auto warning = platform::openPermissions(file, secret, platform::serviceAccount()))
        conf.warnings.push_back(std::move(*warning));
    return conf;
}

}  // namespace varnok::app
