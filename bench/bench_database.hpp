// The private test server (scripts/test-db) as the benchmarks reach it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "db/connection.hpp"
#include "db/query.hpp"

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

// The settings that reach this database on the private server.
inline db::ConnectionSettings testServer(const std::string& database) {
    db::ConnectionSettings s;
    s.server = env("VARNOK_TEST_DB_HOST");
    s.port = static_cast<unsigned>(std::stoul(env("VARNOK_TEST_DB_PORT")));
    s.user = env("VARNOK_TEST_DB_USER");
    s.database = database;
    return s;
}

// A new database of this name with the agency schema and the demo data; the settings to
// reach it.
inline db::ConnectionSettings freshDemoDatabase(const std::string& name) {
    run(client() + " -e 'DROP DATABASE IF EXISTS " + name + "; CREATE DATABASE " + name + " CHARACTER SET latin1'");
    run(client() + " " + name + " < " VARNOK_SOURCE_DIR "/sql/schema.sql");
    run(client() + " " + name + " < " VARNOK_SOURCE_DIR "/sql/reader-lease.sql");
    run(client() + " " + name + " < " VARNOK_SOURCE_DIR "/sql/import-list.sql");
    run("iconv -f UTF-8 -t CP1256 " VARNOK_SOURCE_DIR "/sql/demo-data.sql | " + client() + " " + name);
    return testServer(name);
}

// What the server counted while a case ran: its fsyncs (one per commit that wrote,
// on a server that flushes at every commit) and the COMMIT statements it was sent.
struct ServerCounters {
    double fsyncs = 0;
    double commits = 0;
};

inline ServerCounters serverCounters(db::Connection& conn) {
    ServerCounters c;
    for (const auto& row :
         db::Query(conn, "SHOW GLOBAL STATUS WHERE Variable_name IN ('Innodb_data_fsyncs', 'Com_commit')").openAll()) {
        const double value = std::stod(row.text("Value"));
        (row.text("Variable_name") == "Com_commit" ? c.commits : c.fsyncs) = value;
    }
    return c;
}

// The counters since `before`, per unit of work (a posting, a ticket).
inline void reportServerCounters(benchmark::State& state, db::Connection& conn, const ServerCounters& before,
                                 double units, const std::string& unit) {
    const ServerCounters after = serverCounters(conn);
    state.counters["fsyncs_per_" + unit] = (after.fsyncs - before.fsyncs) / units;
    state.counters["commits_per_" + unit] = (after.commits - before.commits) / units;
}

}  // namespace varnok::bench
