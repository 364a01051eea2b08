// reader.conf: the settings file in the profile folder that holds what must not be built
// into the program (the database password, the site table) and the program's own options.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "air/books.hpp"
#include "platform/files.hpp"

namespace varnok::app {

class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SiteRow {
    std::string key;  // compared without regard to letter case
    std::string database;
    std::string user;
    std::string server;  // the site's default server
};

struct ReaderConf {
    std::filesystem::path file;
    std::string password;              // [database] password, both connections
    std::string user;                  // [database] user: the account instead of the profile's (status.conf)
    std::string charset = "latin1";    // [database] charset
    std::string codepage = "CP1256";   // [database] codepage
    std::optional<unsigned> port;      // [database] port: default port of both connections
    std::string socket;                // [database] socket: Unix socket for server "localhost"
    std::vector<std::string> servers;  // [database] servers: a cluster's nodes, instead of the profile's server
    std::vector<SiteRow> sites;        // [[site]]
    unsigned connectTimeout = 10;      // [database] connect_timeout, seconds
    unsigned readTimeout = 30;         // [database] read_timeout: longest wait for an answer
    unsigned writeTimeout = 30;        // [database] write_timeout
    std::string tlsCa;                 // [database] tls_ca: CA certificate file of the server's
    bool tlsVerifyServerCert = false;  // [database] tls_verify_server_cert: check the name and chain
    bool tlsRequired = false;          // [database] tls_required: never talk to the server in the clear

    // [reader]
    std::string automaticMode;  // automatic_mode: mode-box code of the automatic reader
    std::string foreignMode;    // foreign_mode: mode-box code of the foreign-transaction reader
    double settleSeconds = 2;   // settle_seconds: a file must be unchanged this long
    // files_per_tick: files read per cycle, 0 every waiting file. Unset, the daemon and drain
    // read every waiting file and the window one per tick, so that it stays responsive.
    std::optional<int> filesPerTick;
    bool watchFolder = false;            // watch_folder: look as soon as a file appears
    std::string airCodepage = "CP1256";  // air_codepage: code page of the AIR files
    double incompleteAfter = 600;        // incomplete_after: a file unchanged this long without its
                                         // end line is flagged; 0 flags it as soon as it settles
    double outageWait = 60;              // outage_wait: how long once and drain wait out an outage
    double leaseSeconds = 120;           // lease_seconds: how long the reader's lease on the database lasts unrenewed
    std::string currency = air::kDefaultCurrency;        // currency: the books' currency; other totals are flagged
    std::string homeCountry = air::kDefaultHomeCountry;  // home_country: whose itineraries are domestic
    std::vector<std::string> localAirports = air::defaultLocalAirports();        // local_airports: home, for 077/176
    std::vector<std::string> excludedCarriers = air::defaultExcludedCarriers();  // excluded_carriers: not posted
    unsigned maxFileKb = 1024;  // max_file_kb: a larger AIR file is flagged without being read
    // [import] keep_record_days: the import list keeps each file's record this long, then only
    // its row (0: for ever).
    unsigned keepRecordDays = 400;

    // [operator]
    std::string unlockCodeHash;         // unlock_code: written by "varnok-reader hash-code"
    std::vector<std::string> warnings;  // worth a log line, not worth stopping for
};

inline constexpr const char* kReaderConfName = "reader.conf";

// The books' rules as reader.conf sets them.
inline air::Books booksOf(const ReaderConf& conf) {
    return air::Books{conf.currency, conf.homeCountry, conf.localAirports, conf.excludedCarriers};
}
// The same settings for those who only look (status): a read-only account of its own, in a
// file group varnok may read, while reader.conf's password stays with the service and those
// who post by hand.
inline constexpr const char* kStatusConfName = "status.conf";

// Reads and checks the file. Throws ConfigError naming the file (and the key) when the
// file is missing or unreadable, is not valid TOML, lacks [database] password, or holds a
// value of the wrong kind. The password never appears in a message.
ReaderConf loadReaderConf(const std::filesystem::path& file,
                          platform::Secret secret = platform::Secret::PostingPassword);

}  // namespace varnok::app
