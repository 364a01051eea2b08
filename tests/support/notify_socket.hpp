// The socket systemd listens on for sd_notify, played by a test.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "support/temp_dir.hpp"

namespace varnok::testsupport {

// A datagram socket bound at a path in its own temporary folder. A process given path() sends its
// notify messages there, and until() collects them.
class NotifySocket {
public:
    NotifySocket() : dir_("vtnfy") {
        path_ = (dir_.path() / "notify").string();
        // SOCK_CLOEXEC closes the socket in any program the test execs, so a child does not hold
        // it open.
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // snprintf truncates a path longer than sun_path instead of overrunning it.
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path_.c_str());
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("bind");
        // A 100 ms receive timeout makes recv return regularly, so the loop in until() can recheck
        // its deadline.
        timeval timeout{0, 100000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~NotifySocket() { ::close(fd_); }
    const std::string& path() const { return path_; }
    // Every message until one holds `what`, for at most `limit`; all of them, in order.
    std::string until(const std::string& what, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            // A timeout or error just loops again until the deadline.
            if (n <= 0) continue;
            // seen_ keeps growing across calls, so a later until() also matches messages received
            // in earlier calls. Each message ends with "\n".
            seen_ += std::string(buf, static_cast<std::size_t>(n)) + "\n";
            if (seen_.find(what) != std::string::npos) break;
        }
        return seen_;
    }

private:
    testsupport::TempDir dir_;
    std::string path_;
    int fd_ = -1;
    std::string seen_;
};

}  // namespace varnok::testsupport
