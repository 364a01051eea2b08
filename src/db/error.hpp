// The one exception type of the data-access layer.
#pragma once

#include <stdexcept>
#include <string>

namespace varnok::db {

class Error : public std::runtime_error {
public:
    // `code` is the server's or client library's error number (0 for errors of this layer),
    // `statement` the first line of the statement that failed (empty for connecting).
    Error(unsigned code, std::string message, std::string statement);
    // An error of this layer that is an outage whatever its code: the same work may succeed
    // later and nothing of it may be booked against the data.
    static Error outage(std::string message);
    // An outage that is a setup step left undone (a table of the program's own is missing): a
    // service waits for it as for any outage, a run by hand stops and says what to run.
    static Error setupMissing(std::string message);

    unsigned code() const noexcept { return code_; }
    const std::string& serverMessage() const noexcept { return message_; }
    const std::string& statement() const noexcept { return statement_; }

    // The connection to the server went away (server restarted, network cut): the caller
    // may reopen the connection and go on.
    bool connectionLost() const noexcept;
    // The server or the way to it failed, not the statement: the connection is lost or was
    // refused, the server is shutting down, read-only or full, or the statement lost a lock
    // wait or a deadlock. The same work may succeed later; it says nothing of the data.
    bool infrastructure() const noexcept;
    bool setupMissing() const noexcept { return setup_; }

private:
    unsigned code_;
    std::string message_;
    std::string statement_;
    bool outage_ = false;
    bool setup_ = false;
};

}  // namespace varnok::db
