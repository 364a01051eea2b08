// Start-up: connection profile, then company settings.
#include "app/engine.hpp"

#include <spdlog/spdlog.h>

#include "app/company_settings_loader.hpp"
#include "app/profile.hpp"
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

Engine::Engine(core::OperatorChannel& channel, const core::Clock& clock)
    : MyConnection1("MyConnection1", builtInMainSettings()),
      MyConnection2("MyConnection2", builtInSecondSettings()),
      channel_(channel),
      clock_(clock),
      trace_(MyConnection1, state.settings, clock),
      lookups_(state, MyConnection1, MyConnection2),
      commission_(state, MyConnection1),
      cashier_(state, MyConnection1, clock),
      posting_(state, MyConnection1, lookups_, cashier_, trace_, channel, clock),
      foreignPosting_(state, MyConnection1, lookups_, channel),
      airCodePage_(std::make_unique<text::CodePage>("CP1256")) {}

reading::ReaderServices Engine::services() {
    return reading::ReaderServices{state,          MyConnection1,      MyConnection2, clock_,  channel_,
                                   lookups_,       commission_,        cashier_,      trace_,  posting_,
                                   *airCodePage_,  conf.settleSeconds, conf.incompleteAfter, conf.currency};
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

StartupResult Engine::startup(const std::filesystem::path& profileDir) {
    StartupResult result;
    if (MyConnection1.connected()) {
        channel_.error(kDesignTimeMessage);
        result.end = StartupResult::End::Quit;
        return result;
    }

    std::error_code ec;
    if (!std::filesystem::exists(profileDir / kSiteProfileName, ec) &&
        !std::filesystem::exists(profileDir / kFallbackProfileName, ec)) {
        channel_.message((profileDir / kFallbackProfileName).string() + kFileMissingSuffix);
        result.end = StartupResult::End::Quit;
        return result;
    }

    db::ConnectionSettings first = MyConnection1.settings();
    db::ConnectionSettings second = MyConnection2.settings();
    try {
        conf = loadReaderConf(profileDir / kReaderConfName);
        for (const auto& w : conf.warnings) spdlog::warn("{}", w);
        for (auto* s : {&first, &second}) {
            s->charset = conf.charset;
            s->codepage = conf.codepage;
            s->socket = conf.socket;
            if (conf.port) s->port = *conf.port;
            s->timeoutSeconds = conf.connectTimeout;
            s->readTimeoutSeconds = conf.readTimeout;
            s->writeTimeoutSeconds = conf.writeTimeout;
        }
        // A code page the machine does not know is a settings error, found here rather
        // than at the first Arabic text.
        MyConnection1.configure(first);
        MyConnection2.configure(second);
        airCodePage_ = std::make_unique<text::CodePage>(conf.airCodepage);
    } catch (const ConfigError& e) {
        channel_.error(e.what());
        result.end = StartupResult::End::Quit;
        return result;
    } catch (const std::invalid_argument& e) {
        channel_.error((profileDir / kReaderConfName).string() + ": " + e.what());
        result.end = StartupResult::End::Quit;
        return result;
    }

    ProfileResult profile;
    try {
        profile = applyProfile(profileDir, conf, first, second);
    } catch (const std::runtime_error& e) {
        channel_.error(e.what());
        return result;
    }
    result.profileSource = profile.source;
    // Whatever was applied before a failing line stays applied, as with the old program.
    MyConnection1.configure(first);
    MyConnection2.configure(second);
    switch (profile.outcome) {
        case ProfileResult::Outcome::UnknownSite:
            spdlog::warn("{}; running without a database", profile.message);
            return result;
        case ProfileResult::Outcome::Failed:
            channel_.error(profile.message);
            return result;
        case ProfileResult::Outcome::Applied:
            break;
    }
    result.profileApplied = true;

    try {
        result.settingsLoaded = loadCompanySettings(MyConnection1, MyConnection2, state.settings, channel_);
    } catch (const db::Error& e) {
        channel_.error(e.what());
    } catch (const text::ConversionError& e) {
        channel_.error(e.what());
    }
    return result;
}

}  // namespace varnok::app
