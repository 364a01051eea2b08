// GET_LOCK on the main connection: the server drops it with the connection, so a reader that
// dies never leaves the database locked.
#include "reading/reader_lock.hpp"

#include <algorithm>

#include "db/query.hpp"

namespace varnok::reading {

ReaderLock::ReaderLock(db::Connection& connection) : connection_(connection) {
    connection_.onReopened = [this] { takeAgainAfterReconnect(); };
}

ReaderLock::~ReaderLock() { connection_.onReopened = nullptr; }

std::string ReaderLock::name() const {
    // One name per database whatever the reader's kind: the automatic and the
    // foreign-transaction reader read the same folder and must never run at once. The
    // server takes at most 64 characters; a long database name keeps its start.
    std::string n = "varnok-reader " + connection_.settings().database;
    if (n.size() > 64) n.resize(64);
    return n;
}

std::optional<std::string> ReaderLock::take(double seconds, std::string& holder) {
    db::Query q(connection_,
                "select GET_LOCK(:lockname, :wait) as got, IS_USED_LOCK(:lockname) as holder, CONNECTION_ID() as me");
    q.setText("lockname", name());
    q.setReal("wait", seconds);
    const auto row = q.open();
    holder = row ? row->text("holder") : "";
    if (row && row->integer("got") == 1) {
        ownSession_ = row->text("me");
        return ownSession_;
    }
    return std::nullopt;
}

std::optional<std::string> ReaderLock::takeOrWait(double seconds, std::string& holder) {
    auto got = take(0, holder);
    if (got || holder.empty()) return got;
    // Our own earlier connection, closed a moment ago: the server lets its lock go as soon as
    // it has seen it leave.
    if (holder == ownSession_) return take(std::max(seconds, kOwnSessionWait), holder);
    // A reader killed a moment ago holds it until the server has seen its connection go, after
    // the statement it was running ends; a live one keeps it, and is refused after the wait.
    if (seconds > 0) return take(seconds, holder);
    return got;
}

std::optional<std::string> ReaderLock::ensure() {
    struct Taking {
        bool& flag;
        explicit Taking(bool& f) : flag(f) { flag = true; }
        ~Taking() { flag = false; }
    } taking{taking_};
    connection_.ensureOpen();
    if (heldOn_ != 0 && heldOn_ == connection_.generation()) return std::nullopt;
    heldOn_ = 0;
    std::string holder;
    if (takeOrWait(waitSeconds, holder)) {
        heldOn_ = connection_.generation();
        return std::nullopt;
    }
    std::string who = "connection " + holder;
    if (!holder.empty()) {
        // Seeing another user's connection needs the PROCESS privilege; without it the
        // connection number is all there is to tell.
        db::Query host(connection_, "select HOST as host from information_schema.PROCESSLIST where ID = :holder");
        host.setText("holder", holder);
        if (const auto h = host.open()) who = "host " + h->text("host") + ", " + who;
    }
    return who;
}

void ReaderLock::takeAgainAfterReconnect() {
    if (taking_ || heldOn_ == 0) return;
    heldOn_ = 0;
    std::string holder;
    if (takeOrWait(0, holder)) {
        heldOn_ = connection_.generation();
        return;
    }
    // Another reader took the database while this one was away: nothing more is written.
    throw db::Error::outage("the connection was opened again and another reader (connection " + holder +
                            ") holds this database now; nothing more is written");
}

}  // namespace varnok::reading
