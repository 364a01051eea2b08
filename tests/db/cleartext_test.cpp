// A server on the way that asks for the password in clear text, as a fake one would: the
// reader must never hand it over on a connection that is not encrypted.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "db/connection.hpp"

using namespace varnok;

namespace {

// Bait for the fake server, no one's real password: the test looks for it in what the server got.
constexpr const char* kPassword = "bait-for-a-fake-server";

std::string packet(unsigned char sequence, const std::string& payload) {
    std::string p;
    p += static_cast<char>(payload.size() & 0xff);
    p += static_cast<char>((payload.size() >> 8) & 0xff);
    p += static_cast<char>((payload.size() >> 16) & 0xff);
    p += static_cast<char>(sequence);
    return p + payload;
}

// Protocol 10 greeting of a server without TLS whose default login method is `plugin`.
std::string greeting(const std::string& plugin) {
    const std::uint32_t caps = 0x1 | 0x4 | 0x8 | 0x200 | 0x2000 | 0x8000 | 0x10000 | 0x20000 | 0x80000 | 0x200000;
    std::string g;
    g += '\x0a';
    g += std::string("5.5.5-10.11.6-MariaDB") + '\0';
    g += std::string("\x07\x00\x00\x00", 4);  // thread id
    g += "abcdefgh";                          // first part of the scramble
    g += '\0';
    g += static_cast<char>(caps & 0xff);
    g += static_cast<char>((caps >> 8) & 0xff);
    g += '\x21';                      // character set
    g += std::string("\x02\x00", 2);  // status
    g += static_cast<char>((caps >> 16) & 0xff);
    g += static_cast<char>((caps >> 24) & 0xff);
    g += '\x15';  // length of the scramble
    g += std::string(10, '\0');
    g += "ijklmnopqrst";  // second part
    g += '\0';
    g += plugin + '\0';
    return packet(0, g);
}

// Listens on a loopback port for one client, plays its part and keeps every byte it got.
class FakeServer {
public:
    explicit FakeServer(bool switchToClearText) : switch_(switchToClearText) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeServer() {
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    unsigned port() const { return port_; }
    std::string received() {
        if (thread_.joinable()) thread_.join();
        return received_;
    }

private:
    // Reads what arrives for at most `ms`, or until the client closes.
    bool readSome(int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        received_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    void serve() {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) return;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        const std::string hello = greeting(switch_ ? "mysql_native_password" : "mysql_clear_password");
        (void)::write(client, hello.data(), hello.size());
        readSome(client, 3000);  // the login packet
        if (switch_) {
            const std::string request = packet(2, std::string("\xfe") + "mysql_clear_password" + '\0');
            (void)::write(client, request.data(), request.size());
        }
        while (readSome(client, 1000)) {
        }
        ::close(client);
    }

    bool switch_;
    int listener_ = -1;
    unsigned port_ = 0;
    std::thread thread_;
    std::string received_;
};

// The reader's settings for the fake server: a login with a password it must never see.
db::ConnectionSettings towards(const FakeServer& server) {
    db::ConnectionSettings settings;
    settings.server = "127.0.0.1";
    settings.port = server.port();
    settings.user = "reader";
    settings.password = kPassword;
    settings.database = "books";
    settings.timeoutSeconds = 5;
    return settings;
}

}  // namespace

TEST(ClearTextLogin, AServerAskingForThePasswordInClearTextGetsNothingWithoutTls) {
    for (const bool switchLater : {false, true}) {
        SCOPED_TRACE(switchLater ? "asked for by an authentication switch" : "asked for in the greeting");
        FakeServer server(switchLater);
        db::Connection connection("fake", towards(server));
        EXPECT_THROW(connection.open(), db::Error);
        const std::string got = server.received();
        if (switchLater) {
            EXPECT_NE(got.find("reader"), std::string::npos) << "the client never sent its login";
        }
        EXPECT_EQ(got.find(kPassword), std::string::npos) << "the password went out in clear text";
    }
}

// TLS asked for against a server that offers none: the connection is refused, never made in
// the clear, whether the certificate is to be verified or not.
TEST(ClearTextLogin, RequiredTlsRefusesAServerWithoutIt) {
    for (const bool verify : {false, true}) {
        SCOPED_TRACE(verify ? "tls_verify_server_cert" : "tls_required");
        FakeServer server(true);
        db::ConnectionSettings settings = towards(server);
        settings.tlsRequired = true;
        settings.tlsVerifyServerCert = verify;
        settings.tlsCa = verify ? "/etc/ssl/certs/ca-certificates.crt" : "";
        db::Connection connection("fake", settings);
        EXPECT_THROW(connection.open(), db::Error);
        EXPECT_EQ(server.received().find(kPassword), std::string::npos);
    }
}
