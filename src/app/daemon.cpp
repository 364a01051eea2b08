// The daemon's loop: a cycle every tick, a request to stop or reload, and a look as soon as a
// file appears when the folder is watched; the service manager told how it stands.
#include "app/daemon.hpp"

#include <spdlog/spdlog.h>

#include "app/cli_verbs.hpp"
#include "platform/service.hpp"

namespace varnok::app {
namespace {

// What systemd shows in "systemctl status": the last file read and the number waited for,
// brought up to date after every read.
class StatusLine {
public:
    void add(const reading::ReadOutcome& read) {
        if (read.consumedAFile()) {
            lastRead_ = describe(read);
            waitingFor_ = read.fileNumber + 1;  // what the next read looks for
        } else if (!read.path.empty()) {
            waitingFor_ = read.fileNumber;
        }
    }
    std::string text() const {
        std::string line = lastRead_.empty() ? "no file read yet" : "last: " + lastRead_;
        if (waitingFor_ >= 0) line += "; waiting for file " + std::to_string(waitingFor_);
        return line;
    }

private:
    std::string lastRead_;
    int waitingFor_ = -1;
};

void notify(const std::string& state) { platform::notifyServiceManager(state); }

}  // namespace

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
    StatusLine status;
    // A backlog read in one cycle may outlast the watchdog: each file read proves the reader alive.
    cycle.onRead = [&status](const reading::ReadOutcome& read) {
        status.add(read);
        notify("WATCHDOG=1\nSTATUS=" + status.text());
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
                notify("WATCHDOG=1\nSTATUS=" + status.text());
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
