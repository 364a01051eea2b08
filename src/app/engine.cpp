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

db::ConnectionSettings builtInMainSettings() {
    db::ConnectionSettings s;
    s.server = "localhost";
    s.database = "varnokdata";
    s.timeoutSeconds = 60;
    s.charset = "latin1";
    s.localFailover = true;
    return s;
}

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
    if (others.empty()) return {};
    std::vector<std::string> nodes{s.server + ":" + std::to_string(s.port)};
    for (const auto& node : others) {
        if (db::splitServer(node, s.port) != db::splitServer(nodes.front(), s.port)) nodes.push_back(node);
    }
    return nodes;
}

}  // namespace

Engine::Engine(core::OperatorChannel& channel, const core::Clock& clock)
    : MyConnection1("MyConnection1", builtInMainSettings()),
      MyConnection2("MyConnection2", builtInSecondSettings()),
      channel_(channel),
      clock_(clock),
      trace_(MyConnection1, state.settings, clock),
      lookups_(rows_, MyConnection1, MyConnection2),
      agentCopies_(std::make_unique<reading::AgentCopies>()),
      commission_(state, rows_, MyConnection1),
      cashier_(state, MyConnection1, clock),
      posting_(state, rows_, MyConnection1, lookups_, cashier_, trace_, channel, clock),
      foreignPosting_(state, rows_, MyConnection1, lookups_, channel),
      airCodePage_(std::make_unique<text::CodePage>("CP1256")),
      readerLock_(MyConnection1) {}

reading::ReaderServices Engine::services() {
    return reading::ReaderServices{state,
                                   rows_,
                                   MyConnection1,
                                   MyConnection2,
                                   clock_,
                                   channel_,
                                   lookups_,
                                   commission_,
                                   cashier_,
                                   trace_,
                                   posting_,
                                   *airCodePage_,
                                   conf.settleSeconds,
                                   conf.incompleteAfter,
                                   &readerLock_,
                                   static_cast<std::uintmax_t>(conf.maxFileKb) * 1024,
                                   agentCopies_.get()};
}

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

std::vector<std::string> Engine::reloadReaderConf() {
    ReaderConf fresh = loadReaderConf(conf.file);
    auto fresher = std::make_unique<text::CodePage>(fresh.airCodepage);  // a bad code page fails here
    std::vector<std::string> changes;
    auto compare = [&changes](const char* key, const auto& before, const auto& after) {
        if (before == after) return;
        std::ostringstream line;
        line << key << " " << before << " -> " << after;
        changes.push_back(line.str());
    };
    compare("automatic_mode", conf.automaticMode, fresh.automaticMode);
    compare("foreign_mode", conf.foreignMode, fresh.foreignMode);
    compare("settle_seconds", conf.settleSeconds, fresh.settleSeconds);
    compare("files_per_tick", conf.filesPerTick ? std::to_string(*conf.filesPerTick) : "unset",
            fresh.filesPerTick ? std::to_string(*fresh.filesPerTick) : "unset");
    compare("watch_folder", conf.watchFolder, fresh.watchFolder);
    compare("air_codepage", conf.airCodepage, fresh.airCodepage);
    compare("incomplete_after", conf.incompleteAfter, fresh.incompleteAfter);
    compare("outage_wait", conf.outageWait, fresh.outageWait);
    compare("currency", conf.currency, fresh.currency);
    compare("home_country", conf.homeCountry, fresh.homeCountry);
    compare("charset", conf.charset, fresh.charset);
    compare("codepage", conf.codepage, fresh.codepage);
    compare("socket", conf.socket, fresh.socket);
    compare("port", conf.port.value_or(0), fresh.port.value_or(0));
    compare("connect_timeout", conf.connectTimeout, fresh.connectTimeout);
    compare("read_timeout", conf.readTimeout, fresh.readTimeout);
    compare("write_timeout", conf.writeTimeout, fresh.writeTimeout);
    if (conf.password != fresh.password) changes.emplace_back("password changed");
    if (conf.unlockCodeHash != fresh.unlockCodeHash) changes.emplace_back("unlock_code changed");
    if (conf.servers != fresh.servers) changes.emplace_back("[database] servers changed");
    if (conf.sites.size() != fresh.sites.size()) changes.emplace_back("[[site]] list changed (used at the next start)");

    // The connections take their new settings when they next open.
    for (db::Connection* c : {&MyConnection1, &MyConnection2}) {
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
    airCodePage_ = std::move(fresher);
    conf = std::move(fresh);
    state.books = booksOf(conf);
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
    const auto refused = [](const std::optional<platform::FileFault>& fault) {
        return fault && fault->kind() != platform::FileFaultKind::Missing;
    };
    if (const auto fault = platform::readAccess(profileDir); refused(fault)) {
        return std::string(fault->what()) + " (the profile folder)";
    }
    const std::string folder = platform::textOf(profileDir);
    bool found = false;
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

StartupResult Engine::startup(const std::filesystem::path& profileDir) {
    StartupResult result = configure(profileDir);
    if (!result.profileApplied) return result;
    try {
        result.settingsLoaded = loadCompanySettings(MyConnection1, MyConnection2, state.settings, channel_);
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

bool Engine::reloadCompanySettings(std::string& problem) {
    core::RecordingChannel quiet;
    if (loadCompanySettings(MyConnection1, MyConnection2, state.settings, quiet)) return true;
    problem = std::string("geninfo holds no row: ") + kNoCompanyDataMessage;
    return false;
}

StartupResult Engine::configure(const std::filesystem::path& profileDir) {
    StartupResult result;
    if (MyConnection1.connected()) {
        channel_.error(kDesignTimeMessage);
        result.end = StartupResult::End::Quit;
        return result;
    }

    if (const auto open = platform::openPermissions(profileDir, platform::Secret::None, platform::serviceAccount()))
        spdlog::warn("{}", *open);
    if (const auto problem = profileProblem(profileDir)) {
        result.error = *problem;
        channel_.error(result.error);
        result.end = StartupResult::End::Quit;
        result.configError = true;
        return result;
    }

    db::ConnectionSettings first = MyConnection1.settings();
    db::ConnectionSettings second = MyConnection2.settings();
    try {
        std::error_code ec;
        const bool looking = lookOnly_ && std::filesystem::exists(profileDir / kStatusConfName, ec);
        conf = looking ? loadReaderConf(profileDir / kStatusConfName, platform::Secret::LookingPassword)
                       : loadReaderConf(profileDir / kReaderConfName);
        state.books = booksOf(conf);
        for (const auto& w : conf.warnings) spdlog::warn("{}", w);
        for (auto* s : {&first, &second}) {
            s->charset = conf.charset;
            s->codepage = conf.codepage;
            s->socket = conf.socket;
            if (conf.port) s->port = *conf.port;
            s->timeoutSeconds = conf.connectTimeout;
            s->readTimeoutSeconds = conf.readTimeout;
            s->writeTimeoutSeconds = conf.writeTimeout;
            s->tlsCa = conf.tlsCa;
            s->tlsVerifyServerCert = conf.tlsVerifyServerCert;
            s->tlsRequired = conf.tlsRequired;
        }
        // A code page the machine does not know is a settings error, found here rather
        // than at the first Arabic text.
        MyConnection1.configure(first);
        MyConnection2.configure(second);
        airCodePage_ = std::make_unique<text::CodePage>(conf.airCodepage);
        readerLock_.leaseSeconds = static_cast<unsigned>(conf.leaseSeconds);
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
        profile = applyProfile(profileDir, conf, first, second);
    } catch (const std::runtime_error& e) {
        result.error = e.what();
        channel_.error(result.error);
        result.configError = true;
        return result;
    }
    result.profileSource = profile.source;
    for (const auto& note : profile.notes) spdlog::warn("{}", note);
    if (!conf.user.empty()) first.user = second.user = conf.user;
    for (auto* s : {&first, &second}) s->servers = clusterNodes(*s, conf.servers);
    // Whatever was applied before a failing line stays applied, as with the old program.
    MyConnection1.configure(first);
    MyConnection2.configure(second);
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
    if (keepsState()) {
        // In place: the readers made before the profile hold this one.
        *agentCopies_ = reading::AgentCopies(agentCopiesPath());
    }
    return result;
}

}  // namespace varnok::app
