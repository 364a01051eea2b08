// Stop and reload requests on Linux: SIGTERM, SIGINT and SIGHUP through a signalfd, inotify
// for the AIR folder, sd_notify for systemd. No signal handler is installed: the signals are
// blocked and read from the signalfd by a small watcher thread, which also ends the process
// when a stop is not honoured in time (a read blocked on a server that stopped answering).
#include "platform/service.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <thread>

namespace varnok::platform {
namespace {

// Wakes whoever polls `fd` (an eventfd).
void wake(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(fd, &one, sizeof one);
}

void drain(int fd) {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto n = ::read(fd, &count, sizeof count);
}

}  // namespace

struct StopRequests::State {
    sigset_t requests{};
    sigset_t previousMask{};
    int signals = -1;  // signalfd of SIGTERM, SIGINT and SIGHUP
    int events = -1;   // eventfd: the watcher tells the daemon's poll
    int quit = -1;     // eventfd: the daemon tells the watcher it has ended
    int inotify = -1;
    unsigned graceSeconds = 5;
    std::atomic<bool> stop{false};
    std::atomic<bool> reload{false};
    std::thread watcher;

    void watch() {
        pollfd fds[2] = {{signals, POLLIN, 0}, {quit, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if ((fds[1].revents & POLLIN) != 0) return;
            signalfd_siginfo info{};
            if (::read(signals, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
            if (info.ssi_signo == SIGHUP) {
                reload = true;  // a reload, between cycles
                wake(events);
                continue;
            }
            stop = true;
            wake(events);
            // A cycle blocked on a server that stopped answering is not waited for: a read cut
            // off at any moment is read again, so ending the process is safe.
            pollfd ended{quit, POLLIN, 0};
            if (::poll(&ended, 1, static_cast<int>(graceSeconds * 1000)) > 0) return;
            static const char line[] =
                "stop requested during a read that did not end in time; the read is abandoned (nothing of it is "
                "consumed) and read again at the next start\n";
            [[maybe_unused]] const auto n = ::write(STDERR_FILENO, line, sizeof line - 1);
            ::_exit(0);
        }
    }
};

StopRequests::StopRequests(unsigned graceSeconds) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.graceSeconds = graceSeconds;
    sigemptyset(&s.requests);
    sigaddset(&s.requests, SIGTERM);
    sigaddset(&s.requests, SIGINT);
    sigaddset(&s.requests, SIGHUP);
    // Blocked before the watcher starts, so that every thread has them blocked and they wait
    // for the signalfd.
    ::pthread_sigmask(SIG_BLOCK, &s.requests, &s.previousMask);
    s.signals = ::signalfd(-1, &s.requests, SFD_CLOEXEC);
    s.events = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    s.quit = ::eventfd(0, EFD_CLOEXEC);
    if (s.signals < 0 || s.events < 0 || s.quit < 0) {
        ::pthread_sigmask(SIG_SETMASK, &s.previousMask, nullptr);
        throw std::runtime_error("cannot set up the stop requests");
    }
    s.watcher = std::thread([&s] { s.watch(); });
}

StopRequests::~StopRequests() {
    State& s = *state_;
    wake(s.quit);
    if (s.watcher.joinable()) s.watcher.join();
    ::close(s.signals);
    ::close(s.events);
    ::close(s.quit);
    if (s.inotify >= 0) ::close(s.inotify);
    ::pthread_sigmask(SIG_SETMASK, &s.previousMask, nullptr);
}

bool StopRequests::stopRequested() const noexcept { return state_->stop; }

// To the process, not to this thread: the watcher's signalfd takes it.
void StopRequests::requestStop() { ::kill(::getpid(), SIGTERM); }
void StopRequests::requestReload() { ::kill(::getpid(), SIGHUP); }

bool StopRequests::watchFolder(const std::string& folder) {
    if (state_->inotify >= 0) ::close(state_->inotify);
    state_->inotify = -1;
    if (folder.empty()) return true;
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return false;
    if (::inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        ::close(fd);
        return false;
    }
    state_->inotify = fd;
    return true;
}

StopRequests::Event StopRequests::wait(std::chrono::milliseconds timeout) {
    State& s = *state_;
    pollfd fds[2] = {{s.events, POLLIN, 0}, {s.inotify, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(timeout.count()));
    if (ready < 0 && errno != EINTR) throw std::runtime_error("waiting failed");
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) drain(s.events);
    if (s.stop) return Event::Stop;
    if (s.reload.exchange(false)) return Event::Reload;
    if (ready > 0 && s.inotify >= 0 && (fds[1].revents & POLLIN) != 0) {
        char buf[4096];
        while (::read(s.inotify, buf, sizeof buf) > 0) {
        }
        return Event::FolderChanged;
    }
    return Event::Timeout;
}

void notifyServiceManager(const std::string& state) { ::sd_notify(0, state.c_str()); }

}  // namespace varnok::platform

namespace varnok::platform {

std::vector<std::shared_ptr<spdlog::sinks::sink>> serviceLogSinks(const std::string&) { return {}; }

bool runAsService(const std::string&, const std::function<int()>&, int&) { return false; }

bool runningAsService() { return false; }

std::vector<std::string> installService(const ServiceSettings&) {
    throw std::runtime_error(
        "services are installed by the package's systemd unit here (systemctl enable --now "
        "varnok-reader)");
}

std::string uninstallService(const std::string&) {
    throw std::runtime_error("services are removed with the package here (systemctl disable --now varnok-reader)");
}

}  // namespace varnok::platform
