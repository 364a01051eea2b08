// Internal to src/db: the client library's handle behind a Connection.
#pragma once

#include <mysql.h>

#include "db/connection.hpp"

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
