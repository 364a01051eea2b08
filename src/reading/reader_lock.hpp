// One reader per agency database, from any machine and of either kind: a lease, a row of the
// table varnok_reader_lease (sql/reader-lease.sql) that the reader takes, renews with every
// ticket and, while no ticket comes, once a third of its time has gone, and gives up when it
// stops. A lease not renewed for leaseSeconds may be taken
// by another reader, so a machine that died or lost its network does not hold the database for
// hours; one whose holder's connection is gone from the server it was taken through may be taken
// at once, as a server's named lock would be. Every ticket's transaction renews it as part of
// itself (fence): a reader that lost it writes nothing, and on a Galera cluster that renewal is
// what conflicts with a takeover on another node, where named locks are each node's own.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"

namespace varnok::db {
class Row;
}  // namespace varnok::db

namespace varnok::reading {

inline constexpr const char* kLeaseTable = "varnok_reader_lease";
inline constexpr const char* kLeaseRow = "reader";  // one row per database, whatever the reader's kind

class ReaderLock {
public:
    // Takes the lease again whenever the connection is opened anew (another node, a restarted
    // server) before any statement of the caller's.
    explicit ReaderLock(db::Connection& connection);
    // Gives the lease up: the next reader need not wait for it to expire.
    ~ReaderLock();
    ReaderLock(const ReaderLock&) = delete;
    ReaderLock& operator=(const ReaderLock&) = delete;

    // Holds the lease, taking or renewing it, for a reader of `kind` ("automatic", "foreign").
    // Returns nothing when held, else who holds it ("host desk-2, the automatic reader, through
    // db1:3306, until 10:42:07"). Throws db::Error (an outage when the table is missing).
    std::optional<std::string> ensure(std::string_view kind = "automatic");
    // Inside the caller's transaction, before its writes: renews the lease as part of it.
    // Throws an outage when this reader holds it no more: the transaction writes nothing.
    void fence();
    // Gives the lease up now (a clean stop); never throws.
    void release() noexcept;
    // Whether this process has taken the lease to read: from then on every write is fenced.
    bool reading() const noexcept { return taken_; }

    // How long to wait for a lease whose holder's connection is going away (a reader killed a
    // moment ago, whose connection the server has not yet seen close). 0: refuse at once.
    double waitSeconds = 5;
    // How long a lease lasts without renewal (reader.conf lease_seconds).
    unsigned leaseSeconds = 120;

    // Who holds the lease, as its row says.
    struct Holder {
        std::string host, kind, node;
        std::string until;  // "2026-12-13 10:42:07"
        bool live = false;  // not yet expired
    };
    // Whether the lease's table is in the connection's database: without it nothing is read.
    static bool tableIsThere(db::Connection& connection);
    // The lease's row, or nothing when no reader has taken it (or the last one gave it up).
    static std::optional<Holder> holder(db::Connection& connection);
    // What to tell the administrator when the table is missing in `database`: what to run.
    static std::string missingTableAdvice(const std::string& database);

    // The lease's row: one per database, whatever the reader's kind.
    std::string name() const { return kLeaseRow; }
    // This process's token in the row.
    const std::string& token() const noexcept { return token_; }

private:
    struct Attempt {
        bool held = false;
        bool holderAlive = false;  // its connection still stands on the server this one is on
        std::string who;
    };
    Attempt attempt();
    // The steps of ensure(). Whether the lease held on this very connection still stands,
    // renewed when a third of its time has gone; false when it must be taken again.
    bool keepHeld();
    // Takes the lease, waiting up to waitSeconds for a holder whose connection is going away;
    // nothing when taken, else who holds it.
    std::optional<std::string> take();
    // A statement that failed for want of the lease's table says what to run.
    [[noreturn]] void rethrowNamingTheTable(const db::Error& e);
    // Whether the server this reader is connected to still has connection `id`.
    bool connectionStands(std::int64_t id);
    // Ends the connection of a holder whose lease expired, when it is on this server.
    void endHoldersConnection(const db::Row& lease);
    bool renew();
    void takeAgainAfterReconnect();

    db::Connection& connection_;
    std::string token_;
    std::string kind_ = "automatic";
    bool held_ = false;
    bool taken_ = false;
    std::uint64_t heldOn_ = 0;                           // the connection's generation it was last taken or renewed on
    std::chrono::steady_clock::time_point renewedAt_{};  // when this process last took or renewed it
    bool taking_ = false;                                // ensure() is at work: the reconnect hook stays out of the way
};

}  // namespace varnok::reading
