// Internal to src/db: the client library's handle behind a Connection.
#pragma once

#include "db/connection.hpp"

#include <mysql.h>

namespace varnok::db {

struct Connection::Handle {
    MYSQL* mysql = nullptr;
    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (mysql != nullptr) mysql_close(mysql);
    }
};

}  // namespace varnok::db
