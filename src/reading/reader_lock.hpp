// One reader per agency database, from any machine and of either kind: a named server lock
// held on the main connection for as long as that connection lives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/connection.hpp"

namespace varnok::reading {

class ReaderLock {
public:
    // Takes the lock again whenever the connection is opened anew while the lock was held:
    // the server dropped it with the old connection, and a write without it could meet
    // another reader's.
    explicit ReaderLock(db::Connection& connection);
    ~ReaderLock();
    ReaderLock(const ReaderLock&) = delete;
    ReaderLock& operator=(const ReaderLock&) = delete;

    // Holds the lock, taking it again after the connection was reopened. Returns nothing when
    // held, else what holds it ("host 10.0.0.7:51234, connection 42"). Throws db::Error.
    std::optional<std::string> ensure();

    // How long to wait for a lock held by another connection, which may be one going away (a
    // reader restarted or killed a moment ago, whose connection the server has not yet seen
    // close). 0: refuse at once.
    double waitSeconds = 5;

    // The lock's name for this database: what a second reader would ask for.
    std::string name() const;

private:
    void takeAgainAfterReconnect();
    // GET_LOCK with a timeout; the row also names the holder and this connection.
    std::optional<std::string> take(double seconds, std::string& holder);
    std::optional<std::string> takeOrWait(double seconds, std::string& holder);
    static constexpr double kOwnSessionWait = 5;

    db::Connection& connection_;
    std::uint64_t heldOn_ = 0;  // the connection's generation the lock was taken on
    std::string ownSession_;    // the server's id of the connection that took it last
    bool taking_ = false;       // ensure() is taking it: the reconnect hook stays out of the way
};

}  // namespace varnok::reading
