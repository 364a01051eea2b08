// Creates and drops the per-suite databases on the private test server.
#include "support/test_database.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "text/codepage.hpp"

namespace varnok::testsupport {
namespace {

// An unset variable and an empty one are treated alike: both throw, with the message saying how to
// start the server.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') {
        throw std::runtime_error(std::string(name) +
                                 " is not set: database tests need the private server, started with "
                                 "`eval \"$(scripts/test-db start)\"` (scripts/test does this)");
    }
    return v;
}

// Statements of an SQL script as the mariadb client splits them: at the delimiter (";", or
// what a DELIMITER line sets) outside quotes and comments.
std::vector<std::string> statementsOf(std::string_view script) {
    std::vector<std::string> out;
    std::string delimiter = ";";
    std::string current;
    std::size_t i = 0;
    // True while current holds only whitespace, i.e. no statement has begun. It gates DELIMITER
    // lines and drops empty statements.
    const auto atLineStart = [&] { return current.find_first_not_of(" \t\r\n") == std::string::npos; };
    while (i < script.size()) {
        // A DELIMITER line counts only at a line start and before any statement text. "DELIMITER
        // //" makes "//" the delimiter until the next such line.
        if (atLineStart() && (i == 0 || script[i - 1] == '\n')) {
            const std::size_t end = std::min(script.find('\n', i), script.size());
            const std::string_view line = script.substr(i, end - i);
            if (line.size() > 10 && (line.substr(0, 10) == "DELIMITER " || line.substr(0, 10) == "delimiter ")) {
                std::string d(line.substr(10));
                while (!d.empty() && (d.back() == '\r' || d.back() == ' ')) d.pop_back();
                delimiter = d;
                current.clear();
                i = end + 1;
                continue;
            }
        }
        const char c = script[i];
        if (c == '\'' || c == '"' || c == '`') {
            const std::size_t start = i++;
            while (i < script.size() && script[i] != c) i += (script[i] == '\\' && c != '`') ? 2 : 1;
            current.append(script.substr(start, std::min(i + 1, script.size()) - start));
            ++i;
            continue;
        }
        // Comments run to the line end. i stops on the '\n', which is then kept in current. "--"
        // followed by anything other than a space or newline is ordinary text.
        if ((c == '-' && script.substr(i, 3) == "-- ") || c == '#' || (c == '-' && script.substr(i, 3) == "--\n")) {
            i = std::min(script.find('\n', i), script.size());
            continue;
        }
        if (c == '/' && script.substr(i, 2) == "/*") {
            // An unterminated block comment moves i past the end, which ends the loop.
            i = std::min(script.find("*/", i + 2), script.size()) + 2;
            continue;
        }
        if (script.substr(i, delimiter.size()) == delimiter) {
            // Whitespace-only pieces are dropped, so ";;" or a trailing ";" yields no empty
            // statement.
            if (!atLineStart()) out.push_back(current);
            current.clear();
            i += delimiter.size();
            continue;
        }
        current += c;
        ++i;
    }
    // A last statement without a delimiter is still returned.
    if (!atLineStart()) out.push_back(current);
    return out;
}

// Names no database, so it can create and drop one.
db::ConnectionSettings serverSettings() {
    db::ConnectionSettings s;
    s.server = TestDatabase::host();
    s.port = TestDatabase::port();
    s.user = TestDatabase::user();
    s.charset = "latin1";
    s.timeoutSeconds = 10;
    return s;
}

// Runs a script through a latin1 connection, its texts turned into Windows-1256 bytes first:
// stored as the agency's application stores them.
void runScript(db::Connection& connection, std::string_view utf8) {
    static const text::CodePage cp1256("CP1256");
    // The whole script is encoded before it is split, so the splitter works on the Windows-1256
    // bytes.
    for (const auto& statement : statementsOf(cp1256.encode(utf8))) {
        try {
            connection.execute(statement);
        } catch (const db::Error& e) {
            // The message carries the failing statement, so a broken script shows where it
            // stopped.
            throw std::runtime_error(std::string("test SQL failed: ") + e.serverMessage() + " in: " + statement);
        }
    }
}

}  // namespace

std::filesystem::path sourceDir() { return VARNOK_SOURCE_DIR; }

long processId() { return static_cast<long>(::getpid()); }

std::string TestDatabase::host() { return env("VARNOK_TEST_DB_HOST"); }
unsigned TestDatabase::port() { return static_cast<unsigned>(std::stoul(env("VARNOK_TEST_DB_PORT"))); }
std::string TestDatabase::user() { return env("VARNOK_TEST_DB_USER"); }

TestDatabase::TestDatabase(std::string_view suite) {
    static std::atomic<int> counter{0};
    // The suite, process id and counter keep names distinct across processes and across suites in
    // one process, e.g. "vt_reader_4242_1".
    name_ = "vt_" + std::string(suite) + "_" + std::to_string(processId()) + "_" + std::to_string(++counter);
    db::Connection admin("test admin", serverSettings());
    // A database left with the same name by an earlier process with the same id is dropped first.
    admin.execute("DROP DATABASE IF EXISTS " + name_);
    admin.execute("CREATE DATABASE " + name_ + " CHARACTER SET latin1");
    loadFile(sourceDir() / "sql" / "schema.sql");
    loadFile(sourceDir() / "sql" / "reader-lease.sql");
    loadFile(sourceDir() / "sql" / "import-list.sql");
}

// Any failure is reported on stderr and gives nullptr, so the caller must check before use.
TestDatabase* TestDatabase::forSuite(std::string_view suite) noexcept {
    try {
        return new TestDatabase(suite);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the %.*s suite's database could not be set up: %s\n", static_cast<int>(suite.size()),
                     suite.data(), e.what());
        return nullptr;
    }
}

// Errors are swallowed so the destructor never throws.
TestDatabase::~TestDatabase() {
    try {
        db::Connection admin("test admin", serverSettings());
        admin.execute("DROP DATABASE IF EXISTS " + name_);
    } catch (...) {
    }
}

void TestDatabase::loadFile(const std::filesystem::path& file) const {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    sql(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// Opens a new connection for each call; the script is split and encoded by runScript.
void TestDatabase::sql(std::string_view statements) const {
    db::Connection connection("test sql", settings());
    runScript(connection, statements);
}

// Unlike serverSettings, it names this suite's database and the CP1256 code page.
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
