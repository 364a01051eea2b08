// A forwarder between the reader and the test server that can lose the server's answer to a
// COMMIT, as a network that drops at the wrong moment does: the server has committed, the reader
// never hears of it and finds its connection gone. POSIX only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace varnok::testsupport {

class CommitCutter {
public:
    CommitCutter(const std::string& host, unsigned serverPort) : host_(host), serverPort_(serverPort) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        at.sin_port = 0;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener_, 8) != 0) {
            throw std::runtime_error("the commit cutter cannot listen");
        }
        socklen_t size = sizeof at;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
        port_ = ntohs(at.sin_port);
        acceptor_ = std::thread([this] { accept(); });
    }
    ~CommitCutter() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        acceptor_.join();
        std::lock_guard lock(mutex_);
        for (auto& t : pumps_) t.join();
    }
    CommitCutter(const CommitCutter&) = delete;
    CommitCutter& operator=(const CommitCutter&) = delete;

    unsigned port() const noexcept { return port_; }
    // The answer to the n-th COMMIT from now (1 = the next) is lost, with its connection.
    void cutAfterCommit(int n) {
        commits_ = 0;
        cutAt_ = n;
    }
    int commits() const noexcept { return commits_; }

private:
    void accept() {
        while (!stop_) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(static_cast<std::uint16_t>(serverPort_));
            ::inet_pton(AF_INET, host_.c_str(), &to.sin_addr);
            if (::connect(server, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            std::lock_guard lock(mutex_);
            pumps_.emplace_back([this, client, server] { pump(client, server); });
        }
    }

    // Both directions; the client's packets are looked at for COM_QUERY "COMMIT".
    void pump(int client, int server) {
        std::string fromClient;
        char buffer[65536];
        bool cut = false;
        while (!stop_ && !cut) {
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(fds, 2, 200) <= 0) continue;
            if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
                const ssize_t n = ::read(server, buffer, sizeof buffer);
                if (n <= 0 || ::write(client, buffer, static_cast<std::size_t>(n)) != n) break;
            }
            if ((fds[0].revents & (POLLIN | POLLHUP)) == 0) continue;
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0) break;
            fromClient.append(buffer, static_cast<std::size_t>(n));
            // Whole packets only: 3 bytes of length, 1 of sequence, then the payload.
            while (fromClient.size() >= 4) {
                const auto* b = reinterpret_cast<const unsigned char*>(fromClient.data());
                const std::size_t length = b[0] | (b[1] << 8) | (b[2] << 16);
                if (fromClient.size() < 4 + length) break;
                const std::string packet = fromClient.substr(0, 4 + length);
                fromClient.erase(0, 4 + length);
                if (::write(server, packet.data(), packet.size()) != static_cast<ssize_t>(packet.size())) break;
                if (length >= 7 && packet[4] == 0x03 && isCommit(packet.substr(5)) && ++commits_ == cutAt_) {
                    // The server's answer is taken and dropped: it has committed by then.
                    pollfd answer{server, POLLIN, 0};
                    if (::poll(&answer, 1, 5000) > 0) (void)::read(server, buffer, sizeof buffer);
                    cut = true;
                    break;
                }
            }
        }
        ::close(client);
        ::close(server);
    }

    static bool isCommit(const std::string& sql) {
        std::string word;
        for (const char c : sql.substr(0, 6)) word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return word == "COMMIT";
    }

    std::string host_;
    unsigned serverPort_;
    int listener_ = -1;
    unsigned port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> commits_{0};
    std::atomic<int> cutAt_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> pumps_;
};

}  // namespace varnok::testsupport
