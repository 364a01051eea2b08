// The daemon's wait: poll() on a self-pipe for signals and, optionally, on inotify.
#include "app/daemon.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spdlog/spdlog.h>
#include <sys/inotify.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/cli_verbs.hpp"

namespace varnok::app {
namespace {

int gSignalPipe[2] = {-1, -1};
volatile sig_atomic_t gStopRequested = 0;

extern "C" void onHardStop(int) {
    static const char line[] =
        "stop requested during a read that did not end in time; the read is abandoned (nothing of it is "
        "consumed) and read again at the next start\n";
    [[maybe_unused]] const auto n = ::write(STDERR_FILENO, line, sizeof line - 1);
    ::_exit(0);
}

extern "C" void onStopSignal(int signal) {
    const char c = static_cast<char>(signal);
    [[maybe_unused]] const auto n = ::write(gSignalPipe[1], &c, 1);
    if (signal == SIGHUP) return;  // a reload, between cycles
    gStopRequested = 1;
    // A cycle blocked on a server that stopped answering is not waited for: a read cut off at
    // any moment is read again, so ending the process is safe.
    ::alarm(kStopGraceSeconds);
}

class SignalPipe {
public:
    SignalPipe() {
        if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create a pipe");
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTERM, &action, &oldTerm_);
        ::sigaction(SIGINT, &action, &oldInt_);
        ::sigaction(SIGHUP, &action, &oldHup_);
        struct sigaction hard {};
        hard.sa_handler = onHardStop;
        sigemptyset(&hard.sa_mask);
        ::sigaction(SIGALRM, &hard, &oldAlarm_);
    }
    ~SignalPipe() {
        ::alarm(0);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGHUP, &oldHup_, nullptr);
        ::sigaction(SIGALRM, &oldAlarm_, nullptr);
        ::close(gSignalPipe[0]);
        ::close(gSignalPipe[1]);
    }
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;
    int fd() const noexcept { return gSignalPipe[0]; }
    // True when a reload (SIGHUP) is among the signals that arrived.
    bool takeReload() const {
        char buf[64];
        bool reload = false;
        for (ssize_t n; (n = ::read(fd(), buf, sizeof buf)) > 0;) {
            for (ssize_t i = 0; i < n; ++i) reload = reload || buf[i] == static_cast<char>(SIGHUP);
        }
        return reload;
    }

private:
    struct sigaction oldTerm_ {};
    struct sigaction oldInt_ {};
    struct sigaction oldAlarm_ {};
    struct sigaction oldHup_ {};
};

class FolderWatch {
public:
    explicit FolderWatch(const std::string& folder) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) return;
        if (::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
            spdlog::warn("cannot watch {}: {}; new files are found at the next tick", folder, std::strerror(errno));
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FolderWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    int fd() const noexcept { return fd_; }
    void drain() const {
        char buf[4096];
        while (::read(fd_, buf, sizeof buf) > 0) {
        }
    }

private:
    int fd_ = -1;
};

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

void notify(const std::string& state) { ::sd_notify(0, state.c_str()); }

}  // namespace

int runDaemon(Engine& engine, PollingCycle& cycle, const std::filesystem::path& profileDir, const std::string& mode) {
    using Clock = std::chrono::steady_clock;
    gStopRequested = 0;
    SignalPipe signals;
    std::unique_ptr<FolderWatch> watch;
    auto watchIfAsked = [&] {
        watch.reset();
        if (engine.conf.watchFolder) watch = std::make_unique<FolderWatch>(engine.state.settings.GenAirFilePath);
    };
    watchIfAsked();

    const auto& db = engine.MyConnection1.settings();
    spdlog::info("varnok-reader {} started: profile folder {}, database {}@{}:{}/{}, AIR folder {}, mode {}, {}",
                 VARNOK_VERSION, profileDir.string(), db.user, db.server, db.port, db.database,
                 engine.state.settings.GenAirFilePath, mode, readerOptions(engine.conf));
    spdlog::info("reading {} every {} ms{}", engine.state.settings.GenAirFilePath, kTimer1Interval.count(),
                 watch && watch->fd() >= 0 ? ", and as soon as a file appears" : "");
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
        if (gStopRequested != 0) {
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
        pollfd fds[2] = {{signals.fd(), POLLIN, 0}, {watch ? watch->fd() : -1, POLLIN, 0}};
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
        const int ready = ::poll(fds, 2, static_cast<int>(wait) + 1);
        if (ready < 0 && errno != EINTR) {
            spdlog::error("waiting failed: {}", std::strerror(errno));
            return 1;
        }
        if (ready > 0 && (fds[0].revents & POLLIN) != 0 && signals.takeReload() && gStopRequested == 0) {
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
        }
        if (ready > 0 && watch && (fds[1].revents & POLLIN) != 0) {
            watch->drain();
            const auto settle = std::chrono::milliseconds(static_cast<long>(engine.conf.settleSeconds * 1000) + 100);
            next = std::min(next, Clock::now() + settle);
        }
    }
}

}  // namespace varnok::app
