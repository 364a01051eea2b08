// Creates and drops the per-suite databases on the private test server.
#include "support/test_database.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace varnok::testsupport {
namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') {
        throw std::runtime_error(std::string(name) +
                                 " is not set: database tests need the private server, started with "
                                 "`eval \"$(scripts/test-db start)\"` (scripts/test does this)");
    }
    return v;
}

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("command failed: " + command);
}

}  // namespace

std::filesystem::path sourceDir() { return VARNOK_SOURCE_DIR; }

std::string TestDatabase::host() { return env("VARNOK_TEST_DB_HOST"); }
unsigned TestDatabase::port() { return static_cast<unsigned>(std::stoul(env("VARNOK_TEST_DB_PORT"))); }
std::string TestDatabase::user() { return env("VARNOK_TEST_DB_USER"); }

TestDatabase::TestDatabase(std::string_view suite) {
    static std::atomic<int> counter{0};
    name_ = "vt_" + std::string(suite) + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    run(clientCommand(false) + " -e 'DROP DATABASE IF EXISTS " + name_ + "; CREATE DATABASE " + name_ +
        " CHARACTER SET latin1'");
    loadFile(sourceDir() / "sql" / "schema.sql");
}

TestDatabase::~TestDatabase() {
    try {
        run(clientCommand(false) + " -e 'DROP DATABASE IF EXISTS " + name_ + "'");
    } catch (...) {
    }
}

std::string TestDatabase::clientCommand(bool withDatabase) const {
    std::string cmd = "mariadb --no-defaults --default-character-set=latin1 -h " + host() + " -P " +
                      std::to_string(port()) + " -u " + user();
    if (withDatabase) cmd += " " + name_;
    return cmd;
}

void TestDatabase::loadFile(const std::filesystem::path& file) const {
    run("iconv -f UTF-8 -t CP1256 '" + file.string() + "' | " + clientCommand(true));
}

void TestDatabase::sql(std::string_view statements) const {
    char path[] = "/tmp/vt_sql_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) throw std::runtime_error("cannot create a temporary file");
    ::close(fd);
    {
        std::ofstream out(path, std::ios::binary);
        out << statements;
    }
    try {
        loadFile(path);
    } catch (...) {
        std::remove(path);
        throw;
    }
    std::remove(path);
}

db::ConnectionSettings TestDatabase::settings() const {
    db::ConnectionSettings s;
    s.server = host();
    s.port = port();
    s.user = user();
    s.database = name_;
    s.charset = "latin1";
    s.codepage = "CP1256";
    s.timeoutSeconds = 10;
    return s;
}

}  // namespace varnok::testsupport
