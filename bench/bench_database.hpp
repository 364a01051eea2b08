// The private test server (scripts/test-db) as the benchmarks reach it.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "db/connection.hpp"

namespace varnok::bench {

inline std::string env(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') {
        throw std::runtime_error(std::string(name) + " is not set: run `eval \"$(scripts/test-db start)\"` first");
    }
    return v;
}

inline std::string client() {
    return "mariadb --no-defaults --default-character-set=latin1 -h " + env("VARNOK_TEST_DB_HOST") + " -P " +
           env("VARNOK_TEST_DB_PORT") + " -u " + env("VARNOK_TEST_DB_USER");
}

inline void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// A new database of this name with the agency schema and the demo data; the settings to
// reach it.
inline db::ConnectionSettings freshDemoDatabase(const std::string& name) {
    run(client() + " -e 'DROP DATABASE IF EXISTS " + name + "; CREATE DATABASE " + name + " CHARACTER SET latin1'");
    run(client() + " " + name + " < " VARNOK_SOURCE_DIR "/sql/schema.sql");
    run("iconv -f UTF-8 -t CP1256 " VARNOK_SOURCE_DIR "/sql/demo-data.sql | " + client() + " " + name);
    db::ConnectionSettings s;
    s.server = env("VARNOK_TEST_DB_HOST");
    s.port = static_cast<unsigned>(std::stoul(env("VARNOK_TEST_DB_PORT")));
    s.user = env("VARNOK_TEST_DB_USER");
    s.database = name;
    return s;
}

}  // namespace varnok::bench
