// Connection and transaction over MariaDB Connector/C. The only place, with query.cpp, that
// sees the client library's header.
#include "db/connection.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <tuple>

#include "db/handle.hpp"
#include "text/ascii.hpp"

namespace varnok::db {
namespace {

// The login methods the client may answer with. A server that asks for the password in clear
// text ("mysql_clear_password", PAM's "dialog") is refused unless the connection is encrypted:
// a fake server on the way would otherwise be handed the password.
constexpr const char* kAuthInClear = "mysql_native_password,client_ed25519,caching_sha2_password,sha256_password";
constexpr const char* kAuthWithTls =
    "mysql_native_password,client_ed25519,caching_sha2_password,sha256_password,mysql_clear_password,dialog";

void initLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

}  // namespace

Error::Error(unsigned code, std::string message, std::string statement)
    : std::runtime_error(statement.empty() ? message : message + " (in: " + statement + ")"),
      code_(code),
      message_(std::move(message)),
      statement_(std::move(statement)) {}

bool Error::connectionLost() const noexcept {
    switch (code_) {
        case 1053:  // server shutdown in progress
        case 1927:  // connection was killed
        case 2006:  // server has gone away
        case 2013:  // lost connection during query
        case 2055:  // lost connection, system error
        case 4031:  // disconnected by the server for inactivity
        // A cluster's node that is not part of the primary component ("WSREP has not yet
        // prepared node for application use") answers, yet takes no work: as good as gone.
        case 1047:
            return true;
        default:
            return false;
    }
}

Error Error::outage(std::string message) {
    Error e(0, std::move(message), "");
    e.outage_ = true;
    return e;
}

Error Error::setupMissing(std::string message) {
    Error e = outage(std::move(message));
    e.setup_ = true;
    return e;
}

bool Error::infrastructure() const noexcept {
    if (outage_ || connectionLost()) return true;
    // Nothing could be sent: whatever stopped the connection (refused, unknown host, bad
    // login, server full) is the setting's or the server's, never the file's.
    if (statement_.rfind("connect to ", 0) == 0) return true;
    // What the server says of itself or of this login, not of the values sent: the same
    // work may succeed once an administrator or the server mends it, so it consumes nothing.
    // Everything else (a value too long, a constraint, a trigger's SIGNAL) is the ticket's.
    switch (code_) {
        // access and grants
        case 1044:  // access denied to the database
        case 1045:  // access denied for the login
        case 1142:  // a command on a table is not granted
        case 1143:  // a command on a column is not granted
        case 1227:  // a privilege the statement needs is not granted
        case 1370:  // a stored routine may not be run by this login
        // space
        case 1021:  // disk full
        case 1114:  // table full
        // a server that takes no writes
        case 1036:  // table is read-only
        case 1290:  // read-only server (--read-only and the like)
        case 1792:  // statement in a read-only transaction
        case 1836:  // read-only mode
        // the server's own resources
        case 1037:  // out of memory
        case 1038:  // out of sort memory
        case 1041:  // out of memory for a thread
        case 1135:  // cannot create a thread
        case 1206:  // the lock table is full
        case 2008:  // the client ran out of memory
        // connections
        case 1040:  // too many connections
        case 1203:  // the user's connection limit
        case 1226:  // the user's resource limit
        case 2002:  // cannot connect through the socket
        case 2003:  // cannot connect to the host
        case 2005:  // unknown host
        case 2026:  // TLS failure
        case 2027:  // malformed packet
        // waits and interruptions
        case 1205:  // lock wait timeout
        case 1213:  // deadlock, or a cluster's certification conflict at commit
        case 1180:  // an error during COMMIT
        case 1317:  // query interrupted
        case 1969:  // statement time limit
            return true;
        default:
            return false;
    }
}

Connection::Connection(std::string name, ConnectionSettings settings)
    : name_(std::move(name)), settings_(std::move(settings)) {
    codePage_ = std::make_unique<text::CodePage>(settings_.codepage);
}

Connection::~Connection() { close(); }

void Connection::configure(ConnectionSettings settings) {
    if (settings.codepage != settings_.codepage) {
        codePage_ = std::make_unique<text::CodePage>(settings.codepage);
    }
    settings_ = std::move(settings);
}

bool Connection::connected() const noexcept { return handle_ != nullptr; }

Connection::Handle& Connection::handle() {
    ensureOpen();
    lastUsed_ = std::chrono::steady_clock::now();
    return *handle_;
}

void Connection::ensureOpen() {
    if (!handle_) open();
}

std::pair<std::string, unsigned> splitServer(std::string_view text, unsigned defaultPort) {
    std::string host(text);
    std::string port;
    bool named = false;
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close != std::string::npos) {
            named = close + 1 < host.size() && host[close + 1] == ':';
            if (named) port = host.substr(close + 2);
            host = host.substr(1, close - 1);
        }
    } else if (const auto colon = host.rfind(':'); colon != std::string::npos && host.find(':') == colon) {
        named = true;
        port = host.substr(colon + 1);
        host.resize(colon);
    }
    if (!named) return {host, defaultPort};
    if (port.empty()) throw std::invalid_argument("'" + std::string(text) + "' names no port");
    unsigned value = 0;
    for (const char c : port) {
        if (c < '0' || c > '9' || value > 65535)
            throw std::invalid_argument("'" + std::string(text) + "' names no port");
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) throw std::invalid_argument("'" + std::string(text) + "' names no port");
    return {host, value};
}

std::string Connection::node() const {
    if (!lastNode_.empty()) return lastNode_;
    if (settings_.servers.empty()) return settings_.server + ":" + std::to_string(settings_.port);
    const auto [host, port] = splitServer(settings_.servers[node_ % settings_.servers.size()], settings_.port);
    return host + ":" + std::to_string(port);
}

void Connection::open() {
    if (handle_) return;
    initLibraryOnce();
    // One server, or each node of the cluster in turn from the one tried first; the error of
    // the last is what is thrown, with every node's named.
    const std::size_t count = std::max<std::size_t>(1, settings_.servers.size());
    std::string refusals;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t index = (node_ + i) % count;
        std::string host = settings_.server;
        unsigned port = settings_.port;
        if (!settings_.servers.empty()) std::tie(host, port) = splitServer(settings_.servers[index], settings_.port);
        try {
            openAt(host, port);
        } catch (const Error& e) {
            if (i + 1 == count) {
                if (refusals.empty()) throw fail(e);
                throw fail(Error(e.code(), refusals + host + ":" + std::to_string(port) + ": " + e.serverMessage(),
                                 e.statement()));
            }
            refusals += host + ":" + std::to_string(port) + ": " + e.serverMessage() + "; ";
            continue;
        }
        node_ = index;
        const std::string now = host + ":" + std::to_string(port);
        if (!lastNode_.empty() && now != lastNode_) {
            spdlog::warn("{} now goes through {}: {} {}", name_, now, lastNode_,
                         refusals.empty() ? std::string("was let go")
                                          : "did not answer (" + refusals.substr(0, refusals.size() - 2) + ")");
        }
        lastNode_ = now;
        ++generation_;
        if (generation_ > 1 && onReopened) onReopened();
        return;
    }
}

void Connection::openAt(const std::string& server, unsigned portNumber) {
    auto h = std::make_unique<Handle>();
    h->mysql = mysql_init(nullptr);
    if (h->mysql == nullptr) throw Error(0, "cannot create a database client handle", "");
    unsigned timeout = settings_.timeoutSeconds;
    mysql_options(h->mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // Without these a server that stops answering (stopped, not dead) holds the reader for ever.
    if (settings_.readTimeoutSeconds > 0) {
        unsigned read = settings_.readTimeoutSeconds;
        mysql_options(h->mysql, MYSQL_OPT_READ_TIMEOUT, &read);
    }
    if (settings_.writeTimeoutSeconds > 0) {
        unsigned write = settings_.writeTimeoutSeconds;
        mysql_options(h->mysql, MYSQL_OPT_WRITE_TIMEOUT, &write);
    }
    if (!settings_.tlsCa.empty()) mysql_options(h->mysql, MYSQL_OPT_SSL_CA, settings_.tlsCa.c_str());
    my_bool verify = settings_.tlsVerifyServerCert ? 1 : 0;
    mysql_options(h->mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    my_bool enforce = settings_.tlsRequired ? 1 : 0;
    mysql_options(h->mysql, MYSQL_OPT_SSL_ENFORCE, &enforce);
    // The client library falls back to a plain connection when the server offers no TLS, unless
    // it is to verify the server's certificate: only then may a login send the password itself.
    mysql_options(h->mysql, MARIADB_OPT_RESTRICTED_AUTH, settings_.tlsVerifyServerCert ? kAuthWithTls : kAuthInClear);
    const std::string charset = text::asciiLower(settings_.charset);
    if (!charset.empty()) mysql_options(h->mysql, MYSQL_SET_CHARSET_NAME, charset.c_str());
    const char* socket = settings_.socket.empty() ? nullptr : settings_.socket.c_str();
    if (mysql_real_connect(h->mysql, server.c_str(), settings_.user.c_str(), settings_.password.c_str(),
                           settings_.database.empty() ? nullptr : settings_.database.c_str(), portNumber, socket,
                           CLIENT_MULTI_RESULTS) == nullptr) {
        Error error(mysql_errno(h->mysql), mysql_error(h->mysql),
                    "connect to " + server + ":" + std::to_string(portNumber) + "/" + settings_.database);
        throw error;
    }
    if (settings_.tlsRequired && mysql_get_ssl_cipher(h->mysql) == nullptr) {
        throw Error(2026, "the server offers no TLS, and tls_required is set",
                    "connect to " + server + ":" + std::to_string(portNumber) + "/" + settings_.database);
    }
    handle_ = std::move(h);
}

void Connection::revive(double idleSeconds) {
    // A burst of reads needs no ping between them; an idle connection may have been closed.
    const bool idle = std::chrono::steady_clock::now() - lastUsed_ >= std::chrono::duration<double>(idleSeconds);
    if (handle_ && idle && !inTransaction_ && mysql_ping(handle_->mysql) != 0) close();
    ensureOpen();
    lastUsed_ = std::chrono::steady_clock::now();
}

void Connection::close() noexcept {
    handle_.reset();
    inTransaction_ = false;
}

Error Connection::fail(Error error) {
    if (error.connectionLost()) {
        close();
        // A node that let the connection go, or is cut off from its cluster, is tried last.
        if (settings_.servers.size() > 1) node_ = (node_ + 1) % settings_.servers.size();
    }
    if (onError) onError(error);
    if (error.connectionLost() && onConnectionLost) onConnectionLost();
    return error;
}

void Connection::execute(std::string_view sql) {
    for (int attempt = 0;; ++attempt) {
        MYSQL* mysql = handle().mysql;
        if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) {
            Error error(mysql_errno(mysql), mysql_error(mysql), std::string(sql));
            if (error.connectionLost() && attempt == 0 && settings_.localFailover && !inTransaction_) {
                close();
                continue;
            }
            throw fail(std::move(error));
        }
        int more = 0;
        do {
            if (MYSQL_RES* res = mysql_store_result(mysql)) mysql_free_result(res);
            more = mysql_next_result(mysql);
        } while (more == 0);
        if (more > 0) throw fail(Error(mysql_errno(mysql), mysql_error(mysql), std::string(sql)));
        return;
    }
}

Transaction::Transaction(Connection& connection) : connection_(connection) {
    if (connection_.inTransaction()) throw std::logic_error("a transaction is already open on " + connection_.name());
    connection_.execute("START TRANSACTION");
    connection_.inTransaction_ = true;
}

void Transaction::commit() {
    // A second commit is a mistake of the caller's, not something to pass over.
    if (done_) throw std::logic_error("the transaction on " + connection_.name() + " has ended already");
    connection_.execute("COMMIT");
    connection_.inTransaction_ = false;
    done_ = true;
}

Transaction::~Transaction() {
    if (done_) return;
    if (connection_.connected()) {
        MYSQL* mysql = connection_.handle_->mysql;
        if (mysql_real_query(mysql, "ROLLBACK", 8) != 0) {
            // The work is undone anyway once the server sees the connection go.
            connection_.close();
        }
    }
    connection_.inTransaction_ = false;
}

}  // namespace varnok::db
