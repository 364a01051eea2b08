// Start-up: connection profile, then company settings.
#include "app/engine.hpp"

#include <spdlog/spdlog.h>

#include <sstream>

#include "app/company_settings_loader.hpp"
#include "app/daemon.hpp"
#include "app/profile.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/service_folders.hpp"
#include "text/conversion_error.hpp"

namespace varnok::app {

// These are the defaults each connection starts with. configure() then overwrites them from
// reader.conf and the profile, and anything neither of them sets keeps the value given here.
db::ConnectionSettings builtInMainSettings() {
    db::ConnectionSettings s;
    s.server = "localhost";
    s.database = "varnokdata";
    s.timeoutSeconds = 60;
    s.charset = "latin1";
    s.localFailover = true;
    return s;
}

// Starts as a copy of the main settings, so the only difference is the database name.
db::ConnectionSettings builtInSecondSettings() {
    db::ConnectionSettings s = builtInMainSettings();
    s.database = "vkbase";
    // Idle timeouts and server restarts close this one as often as the main connection.
    s.localFailover = true;
    return s;
}

namespace {

// The profile's server first, then the other nodes of [database] servers: a cluster's
// connection goes to the server it always went to while that one stands.
std::vector<std::string> clusterNodes(const db::ConnectionSettings& s, const std::vector<std::string>& others) {
    // An empty result means no cluster: with no other servers listed, servers stays empty and the
    // connection uses server and port alone.
    if (others.empty()) return {};
    std::vector<std::string> nodes{s.server + ":" + std::to_string(s.port)};
    for (const auto& node : others) {
        // The profile's own server always comes first. An entry that splits to that same server is
        // dropped, for example server "db1" and port 3306 with others {"db1:3306", "db2:3306"}
        // gives {"db1:3306", "db2:3306"}. Repeats among the other entries are kept.
        if (db::splitServer(node, s.port) != db::splitServer(nodes.front(), s.port)) nodes.push_back(node);
    }
    return nodes;
}

}  // namespace

// The AIR code page starts as CP1256 until configure() or reloadReaderConf() builds it from
// air_codepage. agentCopies_ starts empty and is filled only once a profile is applied in a
// process that keeps state.
Engine::Engine(core::OperatorChannel& channel, const core::Clock& clock)
    : MyConnection1_("MyConnection1", builtInMainSettings()),
      MyConnection2_("MyConnection2", builtInSecondSettings()),
      channel_(channel),
      clock_(clock),
      trace_(MyConnection1_, state_.settings, clock),
      lookups_(rows_, MyConnection1_, MyConnection2_),
      agentCopies_(std::make_unique<reading::AgentCopies>()),
      commission_(state_, rows_, MyConnection1_),
      cashier_(state_, MyConnection1_, clock),
      posting_(state_, rows_, MyConnection1_, lookups_, cashier_, trace_, channel, clock),
      foreignPosting_(state_, rows_, MyConnection1_, lookups_, channel),
      airCodePage_(std::make_unique<text::CodePage>("CP1256")),
      readerLock_(MyConnection1_) {}

// Built anew on every call from the current conf_, so a reader made after a reload gets the new
// settle, incomplete and size limits. max_file_kb is turned into bytes here, so 512 becomes
// 524288.
reading::ReaderServices Engine::services() {
    return reading::ReaderServices{state_,
                                   rows_,
                                   MyConnection1_,
                                   MyConnection2_,
                                   clock_,
                                   channel_,
                                   lookups_,
                                   commission_,
                                   cashier_,
                                   trace_,
                                   posting_,
                                   *airCodePage_,
                                   conf_.settleSeconds,
                                   conf_.incompleteAfter,
                                   &readerLock_,
                                   static_cast<std::uintmax_t>(conf_.maxFileKb) * 1024,
                                   agentCopies_.get()};
}

// Each reader is made at its first use and kept until reloadReaderConf() resets it. The next call
// then builds it again with fresh services().
reading::ForeignReader& Engine::foreignReader() {
    if (!foreignReader_) foreignReader_ = std::make_unique<reading::ForeignReader>(services(), foreignPosting_);
    return *foreignReader_;
}

reading::ManualReader& Engine::manualReader() {
    if (!manualReader_) manualReader_ = std::make_unique<reading::ManualReader>(services());
    return *manualReader_;
}

reading::AutomaticReader& Engine::automaticReader() {
    if (!automaticReader_) automaticReader_ = std::make_unique<reading::AutomaticReader>(services());
    return *automaticReader_;
}

// Both the file and the code page are built before anything is changed. A bad file or an unknown
// code page therefore throws with conf_, the connections and the readers untouched.
std::vector<std::string> Engine::reloadReaderConf() {
    ReaderConf fresh = loadReaderConf(conf_.file);
    auto fresher = std::make_unique<text::CodePage>(fresh.airCodepage);  // a bad code page fails here
    std::vector<std::string> changes;
    auto compare = [&changes](const char* key, const auto& before, const auto& after) {
        if (before == after) return;
        std::ostringstream line;
        // Each change becomes one line such as "settle_seconds 2 -> 5".
        line << key << " " << before << " -> " << after;
        changes.push_back(line.str());
    };
    compare("automatic_mode", conf_.automaticMode, fresh.automaticMode);
    compare("foreign_mode", conf_.foreignMode, fresh.foreignMode);
    compare("settle_seconds", conf_.settleSeconds, fresh.settleSeconds);
    compare("files_per_tick", conf_.filesPerTick ? std::to_string(*conf_.filesPerTick) : "unset",
            fresh.filesPerTick ? std::to_string(*fresh.filesPerTick) : "unset");
    compare("watch_folder", conf_.watchFolder, fresh.watchFolder);
    compare("air_codepage", conf_.airCodepage, fresh.airCodepage);
    compare("incomplete_after", conf_.incompleteAfter, fresh.incompleteAfter);
    compare("outage_wait", conf_.outageWait, fresh.outageWait);
    compare("currency", conf_.currency, fresh.currency);
    compare("home_country", conf_.homeCountry, fresh.homeCountry);
    compare("charset", conf_.charset, fresh.charset);
    compare("codepage", conf_.codepage, fresh.codepage);
    compare("socket", conf_.socket, fresh.socket);
    // An unset port is compared and shown as 0.
    compare("port", conf_.port.value_or(0), fresh.port.value_or(0));
    compare("connect_timeout", conf_.connectTimeout, fresh.connectTimeout);
    compare("read_timeout", conf_.readTimeout, fresh.readTimeout);
    compare("write_timeout", conf_.writeTimeout, fresh.writeTimeout);
    // Secrets are reported only as changed, never with their values.
    if (conf_.password != fresh.password) changes.emplace_back("password changed");
    if (conf_.unlockCodeHash != fresh.unlockCodeHash) changes.emplace_back("unlock_code changed");
    if (conf_.servers != fresh.servers) changes.emplace_back("[database] servers changed");
    // Only the number of sites is compared, so an edit that keeps the count is not listed.
    if (conf_.sites.size() != fresh.sites.size())
        changes.emplace_back("[[site]] list changed (used at the next start)");

    // The connections take their new settings when they next open.
    for (db::Connection* c : {&MyConnection1_, &MyConnection2_}) {
        db::ConnectionSettings s = c->settings();
        s.charset = fresh.charset;
        s.codepage = fresh.codepage;
        s.socket = fresh.socket;
        if (fresh.port) s.port = *fresh.port;
        s.password = fresh.password;
        s.timeoutSeconds = fresh.connectTimeout;
        s.readTimeoutSeconds = fresh.readTimeout;
        s.writeTimeoutSeconds = fresh.writeTimeout;
        s.servers = clusterNodes(s, fresh.servers);
        c->configure(s);
    }
    // Swapped in only after every comparison, because the comparisons read the old conf_.
    airCodePage_ = std::move(fresher);
    conf_ = std::move(fresh);
    state_.books = booksOf(conf_);
    // The readers carry the options they were made with; the next cycle makes them anew.
    automaticReader_.reset();
    foreignReader_.reset();
    manualReader_.reset();
    return changes;
}

namespace {

// Why the profile cannot be read, if it cannot. A folder or file this user may not read is told
// as such, with who is asking: "does not exist" would send the IT person looking for a file
// that is there.
std::optional<std::string> profileProblem(const std::filesystem::path& profileDir) {
    // A file that is merely missing is not a refusal, so the search goes on to the next name.
    const auto refused = [](const std::optional<platform::FileFault>& fault) {
        return fault && fault->kind() != platform::FileFaultKind::Missing;
    };
    if (const auto fault = platform::readAccess(profileDir); refused(fault)) {
        return std::string(fault->what()) + " (the profile folder)";
    }
    const std::string folder = platform::textOf(profileDir);
    bool found = false;
    // Either profile name is enough. A file this user may not read ends the search with its own
    // message, even when the other file is readable.
    for (const char* name : {kSiteProfileName, kFallbackProfileName}) {
        const auto fault = platform::readAccess(profileDir / name);
        if (refused(fault)) return std::string(fault->what());
        found = found || !fault;
    }
    if (found) return std::nullopt;
    // The old program's words, and what an IT person needs besides: which files, where.
    return platform::textOf(profileDir / kFallbackProfileName) + kFileMissingSuffix + ": no profile in " + folder +
           " (neither " + kSiteProfileName + " nor " + kFallbackProfileName +
           "); write one there, or name another folder with --profile-dir";
}

}  // namespace

// The company settings are read only when the profile was applied, so a broken profile never
// reaches the database. Database and conversion errors are reported and recorded without
// configError. Any other exception propagates to the caller.
StartupResult Engine::startup(const std::filesystem::path& profileDir) {
    StartupResult result = configure(profileDir);
    if (!result.profileApplied) return result;
    try {
        result.settingsLoaded = loadCompanySettings(MyConnection1_, MyConnection2_, state_.settings, channel_);
        if (!result.settingsLoaded)
            result.settingsProblem = std::string("geninfo holds no row: ") + kNoCompanyDataMessage;
    } catch (const db::Error& e) {
        result.error = e.what();
        channel_.error(result.error);
        result.settingsProblem = e.what();
    } catch (const text::ConversionError& e) {
        result.error = e.what();
        channel_.error(result.error);
        result.settingsProblem = e.what();
    }
    return result;
}

// Uses a recording channel, so a retry through an outage does not put the no-data message before
// the operator each time. Database errors propagate to the caller.
bool Engine::reloadCompanySettings(std::string& problem) {
    core::RecordingChannel quiet;
    if (loadCompanySettings(MyConnection1_, MyConnection2_, state_.settings, quiet)) return true;
    problem = std::string("geninfo holds no row: ") + kNoCompanyDataMessage;
    return false;
}

StartupResult Engine::configure(const std::filesystem::path& profileDir) {
    StartupResult result;
    // Being already connected ends start-up with Quit, but not as a settings error.
    if (MyConnection1_.connected()) {
        channel_.error(kDesignTimeMessage);
        result.end = StartupResult::End::Quit;
        return result;
    }

    // Settings that are too open only bring a warning; start-up goes on.
    if (const auto open = platform::openPermissions(profileDir, platform::Secret::None, platform::serviceAccount()))
        spdlog::warn("{}", *open);
    if (const auto problem = profileProblem(profileDir)) {
        result.error = *problem;
        channel_.error(result.error);
        result.end = StartupResult::End::Quit;
        result.configError = true;
        return result;
    }

    db::ConnectionSettings first = MyConnection1_.settings();
    db::ConnectionSettings second = MyConnection2_.settings();
    try {
        std::error_code ec;
        // Only a look-only engine uses the status conf, and only when that file exists. An error
        // while checking counts as absent, which falls back to reader.conf.
        const bool looking = lookOnly_ && std::filesystem::exists(profileDir / kStatusConfName, ec);
        conf_ = looking ? loadReaderConf(profileDir / kStatusConfName, platform::Secret::LookingPassword)
                        : loadReaderConf(profileDir / kReaderConfName);
        state_.books = booksOf(conf_);
        for (const auto& w : conf_.warnings) spdlog::warn("{}", w);
        // Changes go into local copies. The connections are configured with them at once, and
        // again after the profile is applied.
        for (auto* s : {&first, &second}) {
            s->charset = conf_.charset;
            s->codepage = conf_.codepage;
            s->socket = conf_.socket;
            if (conf_.port) s->port = *conf_.port;
            s->timeoutSeconds = conf_.connectTimeout;
            s->readTimeoutSeconds = conf_.readTimeout;
            s->writeTimeoutSeconds = conf_.writeTimeout;
            s->tlsCa = conf_.tlsCa;
            s->tlsVerifyServerCert = conf_.tlsVerifyServerCert;
            s->tlsRequired = conf_.tlsRequired;
        }
        // A code page the machine does not know is a settings error, found here rather
        // than at the first Arabic text.
        MyConnection1_.configure(first);
        MyConnection2_.configure(second);
        airCodePage_ = std::make_unique<text::CodePage>(conf_.airCodepage);
        readerLock_.leaseSeconds = static_cast<unsigned>(conf_.leaseSeconds);
    } catch (const ConfigError& e) {
        result.error = e.what();
        channel_.error(result.error);
        result.end = StartupResult::End::Quit;
        result.configError = true;
        return result;
    } catch (const std::invalid_argument& e) {
        result.error = platform::textOf(profileDir / kReaderConfName) + ": " + e.what();
        channel_.error(result.error);
        result.end = StartupResult::End::Quit;
        result.configError = true;
        return result;
    }

    ProfileResult profile;
    try {
        profile = applyProfile(profileDir, conf_, first, second);
    } catch (const std::runtime_error& e) {
        result.error = e.what();
        channel_.error(result.error);
        result.configError = true;
        return result;
    }
    result.profileSource = profile.source;
    for (const auto& note : profile.notes) spdlog::warn("{}", note);
    // A user in reader.conf overrides whatever the profile gave both connections.
    if (!conf_.user.empty()) first.user = second.user = conf_.user;
    // Built after the profile is applied, so the profile's server heads the node list.
    for (auto* s : {&first, &second}) s->servers = clusterNodes(*s, conf_.servers);
    // Whatever was applied before a failing line stays applied, as with the old program.
    MyConnection1_.configure(first);
    MyConnection2_.configure(second);
    // An unknown site or a bad line: the window goes on without a database, as it always did;
    // the verbs end with 78.
    if (profile.outcome != ProfileResult::Outcome::Applied) {
        result.error = profile.message;
        channel_.error(result.error);
        result.configError = true;
        return result;
    }
    result.profileApplied = true;
    profileApplied_ = true;
    // Assigned in place, because services() hands readers the raw pointer. Readers made before
    // this point then see the loaded copies.
    if (keepsState()) {
        // In place: the readers made before the profile hold this one.
        *agentCopies_ = reading::AgentCopies(agentCopiesPath());
    }
    return result;
}

}  // namespace varnok::app
