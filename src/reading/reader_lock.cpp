// The lease, taken in a transaction of its own and renewed inside every ticket's.
#include "reading/reader_lock.hpp"

#include <spdlog/spdlog.h>

#include <thread>

#include "db/query.hpp"
#include "platform/files.hpp"
#include "platform/key_derivation.hpp"
#include "text/ascii.hpp"

namespace varnok::reading {
namespace {

// A table that is not there is the administrator's to create: an outage that says how, never a
// fault of the file in hand.
[[noreturn]] void missingTable(db::Connection& connection, const db::Error& e) {
    throw db::Error::setupMissing(ReaderLock::missingTableAdvice(connection.settings().database) + " (" +
                                  e.serverMessage() + ")");
}

constexpr unsigned kNoSuchTable = 1146;
constexpr unsigned kLockWaitTimeout = 1205;      // what NOWAIT answers for a locked row
constexpr unsigned kCertificationFailed = 1213;  // a deadlock, or a Galera conflict at COMMIT
constexpr int kAttempts = 5;

}  // namespace

std::string ReaderLock::missingTableAdvice(const std::string& database) {
    return std::string("the reader's lease table ") + kLeaseTable + " is missing in database " + database +
           ": the reader reads nothing without it; create it with sql/reader-lease.sql (mariadb " + database +
           " < /usr/share/varnok-reader/sql/reader-lease.sql, or the file beside varnok-reader.exe); see README, "
           "\"Beyond one server\"";
}

bool ReaderLock::tableIsThere(db::Connection& connection) { return db::tableIsThere(connection, kLeaseTable); }

std::optional<ReaderLock::Holder> ReaderLock::holder(db::Connection& connection) {
    db::Query q(connection, std::string("select host, kind, node, DATE_FORMAT(expires_at, '%Y-%m-%d %H:%i:%s') as "
                                        "until_, expires_at > NOW(3) as live from ") +
                                kLeaseTable + " where name = :name");
    q.setText("name", kLeaseRow);
    const auto row = q.open();
    if (!row) return std::nullopt;
    return Holder{row->text("host"), row->text("kind"), row->text("node"), row->text("until_"),
                  row->integer("live") == 1};
}

ReaderLock::ReaderLock(db::Connection& connection)
    : connection_(connection),
      token_(platform::machineName().substr(0, 60) + "/" + text::lowerHex(platform::randomBytes(8))) {
    connection_.onReopened = [this] { takeAgainAfterReconnect(); };
}

ReaderLock::~ReaderLock() {
    connection_.onReopened = nullptr;
    release();
}

void ReaderLock::release() noexcept {
    if (!held_) return;
    held_ = false;
    try {
        if (!connection_.connected() || connection_.inTransaction()) return;
        db::Query q(connection_, std::string("DELETE FROM ") + kLeaseTable + " WHERE name = :name AND holder = :me");
        q.setText("name", name());
        q.setText("me", token_);
        q.execute();
    } catch (...) {
        // It expires by itself.
    }
}

bool ReaderLock::renew() {
    db::Query q(connection_, std::string("UPDATE ") + kLeaseTable +
                                 " SET expires_at = NOW(3) + INTERVAL :secs SECOND, renewed_at = NOW(3), "
                                 "renewals = renewals + 1, connection_id = CONNECTION_ID(), "
                                 "node = CONCAT(@@hostname, ':', @@port) "
                                 "WHERE name = :name AND holder = :me AND expires_at > NOW(3)");
    q.setInteger("secs", static_cast<int>(leaseSeconds));
    q.setText("name", name());
    q.setText("me", token_);
    if (q.execute() != 1) return false;
    renewedAt_ = std::chrono::steady_clock::now();
    return true;
}

ReaderLock::Attempt ReaderLock::attempt() {
    Attempt a;
    db::Transaction tx(connection_);
    db::Query look(connection_,
                   std::string("SELECT holder, host, kind, node, connection_id, db_user, "
                               "expires_at > NOW(3) AS live, DATE_FORMAT(expires_at, '%H:%i:%s') AS until_, "
                               "CONCAT(@@hostname, ':', @@port) AS here, CURRENT_USER() AS who_am_i FROM ") +
                       kLeaseTable + " WHERE name = :name FOR UPDATE NOWAIT");
    look.setText("name", name());
    std::optional<db::Row> row;
    try {
        row = look.open();
    } catch (const db::Error& e) {
        // Locked: its holder is committing a ticket this very moment, so it stands.
        if (e.code() != kLockWaitTimeout) throw;
        a.holderAlive = true;
        a.who = "a reader committing a ticket this moment";
        return a;
    }
    if (row) {
        const bool mine = row->text("holder") == token_;
        const bool live = row->integer("live") == 1;
        // Through the same server, and as the same account: its connection can be seen, and a
        // connection the server has let go holds nothing.
        bool alive = live;
        if (live && !mine && row->text("node") == row->text("here") && row->text("db_user") == row->text("who_am_i")) {
            alive = connectionStands(row->int64("connection_id"));
            a.holderAlive = alive;
        }
        if (!mine && alive) {
            a.who = "host " + row->text("host") + ", the " + row->text("kind") + " reader, through " +
                    row->text("node") + ", until " + row->text("until_");
            return a;  // rolled back
        }
        if (!mine) {
            spdlog::warn("the lease of {} (the {} reader, through {}) {}; this reader takes it over", row->text("host"),
                         row->text("kind"), row->text("node"),
                         live ? "is held by a connection the server has let go" : "has expired");
            if (!live && row->text("node") == row->text("here")) endHoldersConnection(*row);
        }
    }
    db::Query take(connection_, std::string("REPLACE INTO ") + kLeaseTable +
                                    " (name, holder, host, kind, node, connection_id, db_user, taken_at, renewed_at, "
                                    "expires_at, renewals) VALUES (:name, :me, :host, :kind, "
                                    "CONCAT(@@hostname, ':', @@port), CONNECTION_ID(), CURRENT_USER(), NOW(3), NOW(3), "
                                    "NOW(3) + INTERVAL :secs SECOND, 0)");
    take.setText("name", name());
    take.setText("me", token_);
    take.setText("host", platform::machineName());
    take.setText("kind", kind_);
    take.setInteger("secs", static_cast<int>(leaseSeconds));
    take.execute();
    tx.commit();
    renewedAt_ = std::chrono::steady_clock::now();
    a.held = true;
    return a;
}

bool ReaderLock::connectionStands(std::int64_t id) {
    db::Query seen(connection_, "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE ID = :id");
    seen.setInt64("id", id);
    const auto n = seen.open();
    return n && n->integer("n") > 0;
}

void ReaderLock::endHoldersConnection(const db::Row& lease) {
    // A holder frozen inside a ticket (a machine that lost its power, a process stopped) keeps
    // that ticket's row locks for as long as the server keeps its connection: hours, by the
    // server's wait_timeout. Its lease has expired, so nothing of that ticket may commit any
    // more; ending the connection rolls it back now instead of holding this reader's first
    // ticket on the same rows. On a cluster a connection lives on its own node, and a conflict
    // there is settled when the holder commits, so only one through this server is ended.
    const std::int64_t id = lease.int64("connection_id");
    if (id <= 0 || !connectionStands(id)) return;
    try {
        // The id is a number read back from the server, never a text from outside.
        connection_.execute("KILL CONNECTION " + std::to_string(id));
        spdlog::warn(
            "ended connection {} of the reader whose lease expired ({}), so that the ticket it left "
            "unfinished is rolled back and holds no rows",
            id, lease.text("host"));
    } catch (const db::Error& e) {
        spdlog::warn(
            "could not end connection {} of the reader whose lease expired ({}): {}; until the server lets "
            "it go, the rows of the ticket it left unfinished stay locked. The account {} may end it with "
            "the CONNECTION ADMIN privilege (or when both readers use the same account)",
            id, lease.text("host"), e.serverMessage(), lease.text("who_am_i"));
    }
}

std::optional<std::string> ReaderLock::ensure(std::string_view kind) {
    struct Taking {
        bool& flag;
        explicit Taking(bool& f) : flag(f) { flag = true; }
        ~Taking() { flag = false; }
    } taking{taking_};
    kind_ = std::string(kind);
    connection_.ensureOpen();
    try {
        if (keepHeld()) return std::nullopt;
        return take();
    } catch (const db::Error& e) {
        rethrowNamingTheTable(e);
    }
}

bool ReaderLock::keepHeld() {
    // Held on this very connection: one statement renews it. A connection the server closed
    // since its last use is opened again, and the lease taken again.
    try {
        if (held_ && heldOn_ == connection_.generation()) {
            // Every ticket renews it as it commits; between files, a statement only once a third
            // of its time has gone, so a drain pays nothing for it per file.
            if (std::chrono::steady_clock::now() - renewedAt_ < std::chrono::duration<double>(leaseSeconds / 3.0))
                return true;
            if (renew()) return true;
        }
    } catch (const db::Error& e) {
        if (!e.connectionLost()) throw;
        connection_.ensureOpen();
    }
    held_ = false;
    return false;
}

std::optional<std::string> ReaderLock::take() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    for (int conflicts = 0;;) {
        Attempt a;
        try {
            a = attempt();
        } catch (const db::Error& e) {
            // Two takers at once (on two nodes of a cluster, one fails at COMMIT): look again.
            if (e.code() != kCertificationFailed || ++conflicts >= kAttempts) throw;
            continue;
        }
        if (a.held) {
            held_ = true;
            taken_ = true;
            heldOn_ = connection_.generation();
            return std::nullopt;
        }
        // A holder killed a moment ago: its connection goes once the server has noticed.
        if (!a.holderAlive || std::chrono::steady_clock::now() >= until) return a.who;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

void ReaderLock::rethrowNamingTheTable(const db::Error& e) {
    if (e.code() == kNoSuchTable) missingTable(connection_, e);
    throw;
}

void ReaderLock::fence() {
    try {
        if (renew()) return;
    } catch (const db::Error& e) {
        rethrowNamingTheTable(e);
    }
    held_ = false;
    throw db::Error::outage(
        "this reader's lease on the database has expired or been taken over by another reader; "
        "nothing of this ticket is written, and reading goes on once the lease is its own again");
}

void ReaderLock::takeAgainAfterReconnect() {
    if (taking_ || !held_) return;
    taking_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{taking_};
    held_ = false;
    const Attempt a = attempt();
    if (a.held) {
        held_ = true;
        heldOn_ = connection_.generation();
        return;
    }
    // Another reader took the database while this one was away: nothing more is written.
    throw db::Error::outage("the connection was opened again and another reader (" + a.who +
                            ") holds this database now; nothing more is written");
}

}  // namespace varnok::reading
