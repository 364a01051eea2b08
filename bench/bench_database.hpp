// The private test server (scripts/test-db) as the benchmarks reach it.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>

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

}  // namespace varnok::bench
