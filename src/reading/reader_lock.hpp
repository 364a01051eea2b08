// One automatic (or foreign-transaction) reader per agency database, from any machine: a
// named server lock held on the main connection for as long as that connection lives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/connection.hpp"

namespace varnok::reading {

class ReaderLock {
public:
    ReaderLock(db::Connection& connection, std::string kind) : connection_(connection), kind_(std::move(kind)) {}

    // Holds the lock, taking it again after the connection was reopened. Returns nothing when
    // held, else what holds it ("host 10.0.0.7:51234, connection 42"). Throws db::Error.
    std::optional<std::string> ensure();

    // The lock's name for this database: what a second reader would ask for.
    std::string name() const;

private:
    db::Connection& connection_;
    std::string kind_;
    std::uint64_t heldOn_ = 0;  // the connection's generation the lock was taken on
    std::string ownSession_;    // the server's id of the connection that took it
};

}  // namespace varnok::reading
