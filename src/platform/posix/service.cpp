// Stop and reload requests on Linux: signals through a self-pipe, inotify for the AIR folder,
// alarm(2) for a stop the reader cannot honour in time, sd_notify for systemd.
#include "platform/service.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace varnok::platform {
namespace {

int gSignalPipe[2] = {-1, -1};
volatile sig_atomic_t gStopRequested = 0;
unsigned gGraceSeconds = 5;

extern "C" void onHardStop(int) {
    static const char line[] =
        "stop requested during a read that did not end in time; the read is abandoned (nothing of it is "
        "consumed) and read again at the next start\n";
    [[maybe_unused]] const auto n = ::write(STDERR_FILENO, line, sizeof line - 1);
    ::_exit(0);
}

extern "C" void onRequest(int signal) {
    const char c = static_cast<char>(signal);
    [[maybe_unused]] const auto n = ::write(gSignalPipe[1], &c, 1);
    if (signal == SIGHUP) return;  // a reload, between cycles
    gStopRequested = 1;
    // A cycle blocked on a server that stopped answering is not waited for: a read cut off at
    // any moment is read again, so ending the process is safe.
    ::alarm(gGraceSeconds);
}

}  // namespace

struct StopRequests::State {
    struct sigaction oldTerm {};
    struct sigaction oldInt {};
    struct sigaction oldHup {};
    struct sigaction oldAlarm {};
    int inotify = -1;
};

StopRequests::StopRequests(unsigned graceSeconds) : state_(std::make_unique<State>()) {
    gStopRequested = 0;
    gGraceSeconds = graceSeconds;
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create a pipe");
    struct sigaction action {};
    action.sa_handler = onRequest;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, &state_->oldTerm);
    ::sigaction(SIGINT, &action, &state_->oldInt);
    ::sigaction(SIGHUP, &action, &state_->oldHup);
    struct sigaction hard {};
    hard.sa_handler = onHardStop;
    sigemptyset(&hard.sa_mask);
    ::sigaction(SIGALRM, &hard, &state_->oldAlarm);
}

StopRequests::~StopRequests() {
    ::alarm(0);
    ::sigaction(SIGTERM, &state_->oldTerm, nullptr);
    ::sigaction(SIGINT, &state_->oldInt, nullptr);
    ::sigaction(SIGHUP, &state_->oldHup, nullptr);
    ::sigaction(SIGALRM, &state_->oldAlarm, nullptr);
    ::close(gSignalPipe[0]);
    ::close(gSignalPipe[1]);
    if (state_->inotify >= 0) ::close(state_->inotify);
}

bool StopRequests::stopRequested() const noexcept { return gStopRequested != 0; }

void StopRequests::requestStop() { ::raise(SIGTERM); }
void StopRequests::requestReload() { ::raise(SIGHUP); }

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
    pollfd fds[2] = {{gSignalPipe[0], POLLIN, 0}, {state_->inotify, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(timeout.count()));
    if (ready < 0 && errno != EINTR) throw std::runtime_error("waiting failed");
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
        bool reload = false;
        char buf[64];
        for (ssize_t n; (n = ::read(gSignalPipe[0], buf, sizeof buf)) > 0;) {
            for (ssize_t i = 0; i < n; ++i) reload = reload || buf[i] == static_cast<char>(SIGHUP);
        }
        if (gStopRequested != 0) return Event::Stop;
        if (reload) return Event::Reload;
    }
    if (gStopRequested != 0) return Event::Stop;
    if (ready > 0 && state_->inotify >= 0 && (fds[1].revents & POLLIN) != 0) {
        char buf[4096];
        while (::read(state_->inotify, buf, sizeof buf) > 0) {
        }
        return Event::FolderChanged;
    }
    return Event::Timeout;
}

void notifyServiceManager(const std::string& state) { ::sd_notify(0, state.c_str()); }

}  // namespace varnok::platform

namespace varnok::platform {

std::vector<std::shared_ptr<spdlog::sinks::sink>> serviceLogSinks() { return {}; }

bool runAsService(const std::string&, const std::function<int()>&, int&) { return false; }

std::string installService(const ServiceSettings&) {
    throw std::runtime_error(
        "services are installed by the package's systemd unit here (systemctl enable --now "
        "varnok-reader)");
}

std::string uninstallService(const std::string&) {
    throw std::runtime_error("services are removed with the package here (systemctl disable --now varnok-reader)");
}

}  // namespace varnok::platform
