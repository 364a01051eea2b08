// Internal to src/db: the client library's handle behind a Connection, and the statements
// prepared on it.
#pragma once

#include <mysql.h>

#include <string>
#include <unordered_map>

#include "db/connection.hpp"

namespace varnok::db {

struct Connection::Handle {
    MYSQL* mysql = nullptr;
    // Each statement text is prepared once per connection and kept; a reconnect is a new
    // handle, and so prepares again.
    std::unordered_map<std::string, MYSQL_STMT*> statements;
    static constexpr std::size_t kMostStatements = 512;

    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        forgetStatements();
        if (mysql != nullptr) mysql_close(mysql);
    }
    void forgetStatements() noexcept {
        for (auto& [text, stmt] : statements) mysql_stmt_close(stmt);
        statements.clear();
    }
    void forget(const std::string& text) noexcept {
        if (const auto it = statements.find(text); it != statements.end()) {
            mysql_stmt_close(it->second);
            statements.erase(it);
        }
    }
};

}  // namespace varnok::db
