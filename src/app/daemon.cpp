// The daemon's loop: a cycle every tick, a request to stop or reload, and a look as soon as a
// file appears when the folder is watched; the service manager told how it stands.
#include "app/daemon.hpp"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <fstream>

#include "app/cli_verbs.hpp"
#include "app/health_line.hpp"
#include "platform/files.hpp"
#include "platform/service.hpp"

namespace varnok::app {
namespace {

void notify(const std::string& state) { platform::notifyServiceManager(state); }

// The status line, also kept in the state folder (systemd's StateDirectory, readable by group
// varnok) for `status`, which runs as a desk operator in a process of its own.
class StatusReport {
public:
    StatusReport() {
        if (const char* dir = std::getenv("STATE_DIRECTORY"); dir != nullptr && *dir != '\0') {
            file_ = serviceStatusPath();
        }
    }
    void say(const std::string& line) {
        notify("WATCHDOG=1\nSTATUS=" + line);
        if (file_.empty()) return;
        // Written at every tick, changed or not: the file's time tells status that the service
        // is alive. Written aside and renamed, so that status never reads half a line.
        const auto aside = std::filesystem::path(file_.string() + ".new");
        {
            std::ofstream out(aside, std::ios::trunc);
            out << line << "\n";
            if (!out) return;
        }
        std::error_code ec;
        std::filesystem::rename(aside, file_, ec);
    }

private:
    std::filesystem::path file_;
};

}  // namespace

std::filesystem::path serviceStatusPath() {
    std::string folder = platform::defaultStateFolder().string();
    if (const char* dir = std::getenv("STATE_DIRECTORY"); dir != nullptr && *dir != '\0') {
        folder = dir;
        folder = folder.substr(0, folder.find(':'));  // systemd lists every StateDirectory
    }
    return std::filesystem::path(folder) / "status";
}

int runDaemon(Engine& engine, PollingCycle& cycle, const std::filesystem::path& profileDir, const std::string& mode) {
    using Clock = std::chrono::steady_clock;
    platform::StopRequests requests(kStopGraceSeconds);
    bool watching = false;
    auto watchIfAsked = [&] {
        watching = false;
        requests.watchFolder("");
        if (!engine.conf.watchFolder) return;
        watching = requests.watchFolder(engine.state.settings.GenAirFilePath);
        if (!watching) {
            spdlog::warn("cannot watch {}; new files are found at the next tick", engine.state.settings.GenAirFilePath);
        }
    };
    watchIfAsked();

    const auto& db = engine.MyConnection1.settings();
    spdlog::info("varnok-reader {} started: profile folder {}, database {}@{}:{}/{}, AIR folder {}, mode {}, {}",
                 VARNOK_VERSION, profileDir.string(), db.user, db.server, db.port, db.database,
                 engine.state.settings.GenAirFilePath, mode, readerOptions(engine.conf));
    spdlog::info("reading {} every {} ms{}", engine.state.settings.GenAirFilePath, kTimer1Interval.count(),
                 watching ? ", and as soon as a file appears" : "");
    notify("READY=1\nSTATUS=started, no file read yet");
    HealthLine health;
    StatusReport report;
    report.say(health.text(std::nullopt));
    // A backlog read in one cycle may outlast the watchdog: each file read proves the reader alive.
    cycle.onRead = [&](const reading::ReadOutcome& read) {
        health.add(read);
        report.say(health.text(cycle.outage()));
    };
    struct Unhook {
        PollingCycle& cycle;
        ~Unhook() { cycle.onRead = nullptr; }
    } unhook{cycle};
    auto next = Clock::now();
    for (;;) {
        if (requests.stopRequested()) {
            notify("STOPPING=1");
            spdlog::info("stop requested; the reader ends");
            return 0;
        }
        const auto now = Clock::now();
        if (now >= next) {
            std::optional<std::chrono::milliseconds> lookAgainIn;
            if (engine.state.controls.Timer1) {
                const auto tick = cycle.Timer1Timer();
                lookAgainIn = tick.lookAgainIn;
                report.say(health.text(cycle.outage()));
            }
            next = Clock::now() + kTimer1Interval;
            if (lookAgainIn) next = std::min(next, Clock::now() + *lookAgainIn);
            // Through an outage the next try comes as the back-off says, not a whole tick later.
            if (const auto& outage = cycle.outage()) next = std::min(next, std::max(outage->retryAt, Clock::now()));
            continue;
        }
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(next - now) + std::chrono::milliseconds(1);
        switch (requests.wait(wait)) {
            case platform::StopRequests::Event::Reload: {
                notify("RELOADING=1");
                const bool watched = engine.conf.watchFolder;
                try {
                    const auto changes = engine.reloadReaderConf();
                    if (changes.empty()) spdlog::info("reload: {} has no changes", engine.conf.file.string());
                    for (const auto& change : changes) spdlog::info("reload: {}", change);
                } catch (const std::exception& e) {
                    spdlog::error("reload failed, the settings in force stay: {}", e.what());
                }
                if (watched != engine.conf.watchFolder) watchIfAsked();
                notify("READY=1");
                next = Clock::now();
                break;
            }
            case platform::StopRequests::Event::FolderChanged: {
                const auto settle =
                    std::chrono::milliseconds(static_cast<long>(engine.conf.settleSeconds * 1000) + 100);
                next = std::min(next, Clock::now() + settle);
                break;
            }
            case platform::StopRequests::Event::Stop:
            case platform::StopRequests::Event::Timeout:
                break;
        }
    }
}

}  // namespace varnok::app
