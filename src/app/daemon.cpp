// The daemon's loop: a cycle every tick, a request to stop or reload, and a look as soon as a
// file appears when the folder is watched; the service manager told how it stands.
#include "app/daemon.hpp"

#include <spdlog/spdlog.h>

#include <fstream>

#include "app/cli_verbs.hpp"
#include "app/health_line.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/service.hpp"
#include "text/dates.hpp"

namespace varnok::app {
namespace {

void notify(const std::string& state) { platform::notifyServiceManager(state); }

// The status line, also kept in the state folder (systemd's StateDirectory, readable by group
// varnok; %ProgramData%\Varnok for the Windows service) for `status`, which runs as a desk
// operator in a process of its own.
class StatusReport {
public:
    StatusReport() {
        if (keepsState()) file_ = serviceStatusPath();
    }
    void say(const std::string& line) {
        notify("WATCHDOG=1\nSTATUS=" + line);
        write(line);
    }
    // The last line, at a clean stop: status tells a stopped service from one that died.
    void stopped(const std::string& at, const std::string& line) { write(kStoppedMark + at + "; " + line); }

private:
    void write(const std::string& line) {
        if (file_.empty()) return;
        // Written at every tick, changed or not: the file's time tells status that the service
        // is alive. Written aside and renamed, so that status never reads half a line.
        const auto aside = platform::pathOf(platform::textOf(file_) + ".new");
        std::error_code ec;
        {
            std::ofstream out(aside, std::ios::trunc);
            out << line << "\n";
            out.flush();
            if (!out) ec = std::make_error_code(std::errc::io_error);
        }
        if (!ec) std::filesystem::rename(aside, file_, ec);
        // status would show an old line as the service's word: say once why it is not kept.
        if (ec && !failureTold_) {
            spdlog::warn(
                "the status line cannot be written to {} ({}): {}; status will not show what the service "
                "does",
                platform::textOf(file_), platform::currentUser(), ec.message());
        }
        failureTold_ = static_cast<bool>(ec);
    }

    std::filesystem::path file_;
    bool failureTold_ = false;
};

}  // namespace

std::filesystem::path stateFolder() {
    std::string folder = platform::environmentVariable("STATE_DIRECTORY");
    if (folder.empty()) return platform::defaultStateFolder();
    folder = folder.substr(0, folder.find(':'));  // systemd lists every StateDirectory
    return platform::pathOf(folder);
}

bool keepsState() { return !platform::environmentVariable("STATE_DIRECTORY").empty() || platform::runningAsService(); }

std::filesystem::path serviceStatusPath() { return stateFolder() / "status"; }

std::filesystem::path agentCopiesPath() { return stateFolder() / "sub-agent-copies.json"; }

namespace {

// What the daemon starts with, in one line: where its profile, database and files are.
void logStart(const Engine& engine, const std::filesystem::path& profileDir, const std::string& mode) {
    const auto& db = engine.MyConnection1().settings();
    const std::string folder = engine.state().settings.loaded
                                   ? engine.state().settings.GenAirFilePath
                                   : std::string("(not known until the company settings load)");
    std::string where = db.server + ":" + std::to_string(db.port);
    if (!db.servers.empty()) {
        where = "the cluster's nodes";
        for (const auto& n : db.servers) where += " " + n;
    }
    spdlog::info("varnok-reader {} started: profile folder {}, database {}@{}/{}, AIR folder {}, mode {}, {}",
                 VARNOK_VERSION, platform::textOf(profileDir), db.user, where, db.database, folder, mode,
                 readerOptions(engine.conf()));
}

}  // namespace

std::optional<std::string> leaseShorterThanCycle(double leaseSeconds) {
    const double cycle = std::chrono::duration<double>(kTimer1Interval).count();
    if (leaseSeconds >= cycle) return std::nullopt;
    return fmt::format(
        "lease_seconds = {} is shorter than the reading cycle ({} s): an idle reader's lease lapses between two "
        "cycles, and another reader may take the database then; set it to {} or more (the default is 120)",
        leaseSeconds, cycle, static_cast<int>(3 * cycle + 1));
}

int runDaemon(Engine& engine, PollingCycle& cycle, const std::filesystem::path& profileDir, const std::string& mode) {
    using Clock = std::chrono::steady_clock;
    platform::StopRequests requests(kStopGraceSeconds);
    // The folder to watch comes with the company settings, which a database down at start
    // brings later: watching starts (again) whenever the folder the settings name changes.
    std::string watched;
    bool watching = false;
    auto watchIfAsked = [&] {
        const std::string& folder = engine.state().settings.GenAirFilePath;
        const std::string wanted = engine.conf().watchFolder && engine.state().settings.loaded ? folder : "";
        if (wanted == watched) return;
        watched = wanted;
        watching = false;
        requests.watchFolder("");
        if (wanted.empty()) return;
        watching = requests.watchFolder(wanted);
        if (!watching) spdlog::warn("cannot watch {}; new files are found at the next tick", wanted);
    };
    watchIfAsked();

    logStart(engine, profileDir, mode);
    spdlog::info("reading every {} ms{}", kTimer1Interval.count(), watching ? ", and as soon as a file appears" : "");
    if (const auto shortLease = leaseShorterThanCycle(engine.conf().leaseSeconds)) spdlog::warn("{}", *shortLease);
    HealthLine health;
    StatusReport report;
    // Running from here on, with or without the database: an outage at start is waited out
    // like any other, and the status line says so.
    notify("READY=1\nSTATUS=" + health.text(cycle.outage()));
    report.say(health.text(cycle.outage()));
    // A backlog read in one cycle may outlast the watchdog: each file read proves the reader alive.
    const auto node = [&engine] {
        const db::Connection& c = engine.MyConnection1();
        return c.settings().servers.empty() ? std::string() : c.node();
    };
    cycle.onRead = [&](const reading::ReadOutcome& read) {
        health.add(read);
        health.setCopies(engine.agentCopies().trouble());
        health.setNode(node());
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
            const text::DateTime now = engine.clock().now();
            report.stopped(text::formatIsoDate(now.date) + " " + text::formatTime(now.time), health.text(std::nullopt));
            return 0;
        }
        const auto now = Clock::now();
        if (now >= next) {
            const auto tick = cycle.Timer1Timer();
            const std::optional<std::chrono::milliseconds> lookAgainIn = tick.lookAgainIn;
            health.setCopies(engine.agentCopies().trouble());
            health.setNode(node());
            report.say(health.text(cycle.outage()));
            watchIfAsked();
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
                try {
                    const auto changes = engine.reloadReaderConf();
                    if (changes.empty())
                        spdlog::info("reload: {} has no changes", platform::textOf(engine.conf().file));
                    for (const auto& change : changes) spdlog::info("reload: {}", change);
                } catch (const std::exception& e) {
                    spdlog::error("reload failed, the settings in force stay: {}", e.what());
                }
                watchIfAsked();
                notify("READY=1");
                next = Clock::now();
                break;
            }
            case platform::StopRequests::Event::FolderChanged: {
                const auto settle =
                    std::chrono::milliseconds(static_cast<long>(engine.conf().settleSeconds * 1000) + 100);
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
