// GET_LOCK on the main connection: the server drops it with the connection, so a reader that
// dies never leaves the database locked.
#include "reading/reader_lock.hpp"

#include "db/query.hpp"

namespace varnok::reading {

std::string ReaderLock::name() const {
    // The server takes at most 64 characters; a long database name keeps its start.
    std::string n = "varnok-reader " + kind_ + " " + connection_.settings().database;
    if (n.size() > 64) n.resize(64);
    return n;
}

std::optional<std::string> ReaderLock::ensure() {
    connection_.ensureOpen();
    if (heldOn_ != 0 && heldOn_ == connection_.generation()) return std::nullopt;
    const std::string lock = name();
    db::Query take(connection_, "select GET_LOCK(:x1, 0) as got, IS_USED_LOCK(:x1) as holder, CONNECTION_ID() as me");
    take.setText("x1", lock);
    auto row = take.open();
    std::string holder = row ? row->text("holder") : "";
    if (row && row->integer("got") != 1 && !holder.empty() && holder == ownSession_) {
        // Our own earlier connection, closed a moment ago: the server lets its lock go as soon
        // as it has seen it leave.
        db::Query wait(connection_,
                       "select GET_LOCK(:x1, 5) as got, IS_USED_LOCK(:x1) as holder, CONNECTION_ID() as me");
        wait.setText("x1", lock);
        row = wait.open();
        holder = row ? row->text("holder") : "";
    }
    if (row && row->integer("got") == 1) {
        heldOn_ = connection_.generation();
        ownSession_ = row->text("me");
        return std::nullopt;
    }
    heldOn_ = 0;
    std::string who = "connection " + holder;
    if (!holder.empty()) {
        // Seeing another user's connection needs the PROCESS privilege; without it the
        // connection number is all there is to tell.
        db::Query host(connection_, "select HOST as host from information_schema.PROCESSLIST where ID = :x1");
        host.setText("x1", holder);
        if (const auto h = host.open()) who = "host " + h->text("host") + ", " + who;
    }
    return who;
}

}  // namespace varnok::reading
