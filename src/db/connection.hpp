// A connection to the agency's MySQL/MariaDB database, with the settings the profile gives it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/error.hpp"
#include "text/codepage.hpp"

namespace varnok::db {

struct ConnectionSettings {
    std::string server = "localhost";
    unsigned port = 3306;
    std::string socket;  // Unix socket, used when the server is "localhost"
    std::string database;
    std::string user;
    std::string password;
    unsigned timeoutSeconds = 60;      // connecting, including the server's greeting
    unsigned readTimeoutSeconds = 0;   // waiting for an answer; 0 waits for ever
    unsigned writeTimeoutSeconds = 0;  // sending a statement; 0 waits for ever
    std::string charset = "latin1";    // the connection's character set
    std::string codepage = "CP1256";   // the code page of the texts stored through it
    std::string tlsCa;                 // CA certificate file the server's certificate is checked against
    bool tlsVerifyServerCert = false;  // refuse a server whose certificate is not for its name
    bool tlsRequired = false;          // refuse a connection that is not encrypted
    // Reconnect and run the statement again when the server went away between statements
    // (never inside a transaction, where the work done so far is already lost).
    bool localFailover = false;
    // The nodes of a cluster ("db1", "db2:3307"), tried in turn: a node that refuses, is gone
    // or is cut off from its cluster hands the connection to the next. Empty: server and port.
    std::vector<std::string> servers;
};

// "host" or "host:port" (a bracketed IPv6 address keeps its colons): the host and the port,
// `defaultPort` when none is named. Throws std::invalid_argument for a port that is no port.
std::pair<std::string, unsigned> splitServer(std::string_view text, unsigned defaultPort);

class Connection {
public:
    Connection(std::string name, ConnectionSettings settings = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& name() const noexcept { return name_; }

    // Changes take effect at the next open; a changed code page at once.
    const ConnectionSettings& settings() const noexcept { return settings_; }
    void configure(ConnectionSettings settings);

    void open();
    void close() noexcept;
    bool connected() const noexcept;
    // Opens the connection unless it is open: every statement does this first.
    void ensureOpen();
    // Asks the server whether the connection still stands (idle timeout, restart) and opens
    // it again when it does not; a connection used in the last `idleSeconds` is taken as
    // standing. Throws when the server cannot be reached.
    void revive(double idleSeconds = 1);
    // Counts successful opens: what the server tied to the connection (a named lock, session
    // settings) is gone once this changes.
    std::uint64_t generation() const noexcept { return generation_; }
    // The server the connection goes (or last went) through, as "host:port".
    std::string node() const;

    // A statement without parameters or result, over the text protocol ("unlock tables").
    void execute(std::string_view sql);

    bool inTransaction() const noexcept { return inTransaction_; }
    const text::CodePage& codePage() const noexcept { return *codePage_; }

    // Told of every error before it is thrown; the handler must not throw.
    std::function<void(const Error&)> onError;
    // Told when the connection was found lost; the connection is closed by then.
    std::function<void()> onConnectionLost;
    // Runs after every successful open but the first, before any statement of the caller's:
    // what the server tied to the old connection can be set up again. May throw; the
    // connection stays open.
    std::function<void()> onReopened;

private:
    friend class Query;
    friend class Transaction;
    struct Handle;

    // Reports an error through the events, closes a lost connection, and returns it for throwing.
    Error fail(Error error);
    Handle& handle();
    void openAt(const std::string& server, unsigned port);

    std::string name_;
    ConnectionSettings settings_;
    std::unique_ptr<text::CodePage> codePage_;
    std::unique_ptr<Handle> handle_;
    bool inTransaction_ = false;
    std::uint64_t generation_ = 0;
    std::size_t node_ = 0;  // which of settings_.servers is tried first
    std::string lastNode_;  // the node of the last successful open
    std::chrono::steady_clock::time_point lastUsed_{};
};

// One database transaction: begun in the constructor, rolled back by the destructor unless
// commit() ran. The destructor never throws.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Connection& connection_;
    bool done_ = false;
};

}  // namespace varnok::db
