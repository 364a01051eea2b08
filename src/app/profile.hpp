// The connection profile: which server, database and user the two connections use, taken
// from the site profile file or the fall-back profile file in the profile folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/reader_conf.hpp"
#include "db/connection.hpp"

namespace varnok::app {

inline constexpr const char* kSiteProfileName = "VKS.txt";
inline constexpr const char* kFallbackProfileName = "Varnok.txt";

// %ProgramData%\Varnok\ on Windows, /etc/varnok/ elsewhere; VARNOK_PROFILE_DIR overrides it.
std::filesystem::path defaultProfileDir();

// A profile or settings file as UTF-8: a byte-order mark is left out, UTF-16 is read as the
// text it holds. Throws std::runtime_error naming the file when it cannot be read.
std::string readTextFile(const std::filesystem::path& file);

// The first `count` lines of a file (see readTextFile); lines end at CR, LF or CRLF, a missing
// line is empty. Throws std::runtime_error when the file cannot be read.
std::vector<std::string> readProfileLines(const std::filesystem::path& file, std::size_t count);

struct ProfileResult {
    enum class Outcome {
        Applied,      // the connections carry the profile
        UnknownSite,  // site file without explicit lines and with an unlisted key: stop quietly
        Failed,       // a line could not be used (message says which); the rest of start-up is skipped
    };
    Outcome outcome = Outcome::Applied;
    std::string source;              // what was used, for people: "VKS.txt explicit lines", "VKS.txt site MISRATA", ...
    std::string message;             // for Failed
    std::vector<std::string> notes;  // worth a log line: a line of the file that was not used
};

// Applies the profile found in `dir` to the two connections' settings. The caller has
// checked that one of the two files exists.
ProfileResult applyProfile(const std::filesystem::path& dir, const ReaderConf& conf, db::ConnectionSettings& first,
                           db::ConnectionSettings& second);

}  // namespace varnok::app
