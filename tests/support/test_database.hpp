// A fresh database on the private test server, loaded from sql/schema.sql, for one suite.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "db/connection.hpp"

namespace varnok::testsupport {

class TestDatabase {
public:
    // Creates an empty database with the agency schema. Throws when the test server is not
    // reachable: a database test fails, it never skips.
    explicit TestDatabase(std::string_view suite);
    // For a suite's SetUpTestSuite: the database, or nothing with the reason on stderr. An
    // exception there would have GoogleTest skip the suite's tests; each test's SetUp asserts
    // the database instead, so that a missing server fails every one of them.
    static TestDatabase* forSuite(std::string_view suite) noexcept;
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::string& name() const noexcept { return name_; }
    // Settings of a connection to this database (latin1, Windows-1256 texts).
    db::ConnectionSettings settings() const;

    // Runs SQL (several statements allowed, DELIMITER lines as the command-line client reads
    // them); the text is UTF-8 and is stored in Windows-1256, as the agency's application
    // stores it.
    void sql(std::string_view statements) const;
    void loadFile(const std::filesystem::path& file) const;

    static std::string host();
    static unsigned port();
    static std::string user();

private:
    std::string name_;
};

std::filesystem::path sourceDir();
// This process's id, for names that must not meet another test program's.
long processId();

}  // namespace varnok::testsupport
