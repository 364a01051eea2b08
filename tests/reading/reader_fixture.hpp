// The reader end to end: a fresh agency database, an AIR folder, a profile folder and the
// real engine started from them, driven one polling cycle at a time with a pinned clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>

#include "app/engine.hpp"
#include "app/polling_cycle.hpp"
#include "db/query.hpp"
#include "support/reference_rows.hpp"
#include "support/temp_dir.hpp"
#include "support/test_database.hpp"

namespace varnok::testsupport {

class ReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { database = TestDatabase::forSuite("reader"); }
    static void TearDownTestSuite() {
        delete database;
        database = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(database, nullptr) << "the suite's database could not be set up";
        start();
    }

    void start(
        const std::string& readerSection = "settle_seconds = 0\nautomatic_mode = \"A1\"\nforeign_mode = \"F7\"\n") {
        std::string stored = air.path().string() + "/";
        for (auto& c : stored) {
            if (c == '/' || c == '\\') c = '_';
        }
        // Fault-injecting triggers a test left behind.
        database->sql(std::string("DROP TRIGGER IF EXISTS slow; DROP TRIGGER IF EXISTS inject;") + kReferenceRows +
                      "DELETE FROM geninfo; DELETE FROM trace; DELETE FROM airfileseqforetrans;"
                      "INSERT INTO geninfo (genCompID, airfilepath, airfileformat, AirFileSuffix, AirFilelong, trprint,"
                      " AgentPath, isexzero, RFAccFT, RFAccGL) VALUES (7, '" +
                      stored +
                      "', 'AIR', '.AIR', '0000', 0,"
                      " '', 1, '', '');");
        profile.write("VKS.txt",
                      "X\n\n" + TestDatabase::host() + "\n" + database->name() + "\n" + TestDatabase::user() + "\n");
        const unsigned port = databasePort != 0 ? databasePort : TestDatabase::port();
        const auto conf = profile.write(
            "reader.conf", "[database]\npassword = \"\"\nport = " + std::to_string(port) + "\n[reader]\n" + readerSection);
        std::filesystem::permissions(conf, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace);
        engine = std::make_unique<app::Engine>(channel, clock);
        const auto started = engine->startup(profile.path());
        ASSERT_TRUE(started.settingsLoaded);
        cycle = std::make_unique<app::PollingCycle>(*engine);
        // The tests step file by file, a cycle each, as the window reads.
        cycle->filesPerTickUnset = 1;
    }

    // Copies a fixture into the AIR folder under the given number.
    void drop(int number, const std::string& fixture) {
        char name[32];
        std::snprintf(name, sizeof name, "AIR%04d.AIR", number);
        std::filesystem::copy_file(std::filesystem::path(VARNOK_FIXTURES_DIR) / "air" / fixture, air.path() / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // One cycle, with what the window's boxes hold (the mode box, the overrides).
    app::PollingCycle::Tick tick(const app::PollingCycle::Boxes& boxes = {}) { return cycle->Timer1Timer(boxes); }
    reading::ReadOutcome readOnce(const app::PollingCycle::Boxes& boxes = {}) {
        const auto t = tick(boxes);
        return t.reads.empty() ? reading::ReadOutcome{} : t.reads.front();
    }

    std::optional<db::Row> row(const std::string& sql) { return db::Query(conn, sql).open(); }
    int count(const std::string& tableAndWhere) {
        return db::Query(conn, "select count(*) as n from " + tableAndWhere).open()->integer("n");
    }
    static void expectColumns(const std::optional<db::Row>& r, const std::map<std::string, std::string>& expected) {
        ASSERT_TRUE(r) << "no row";
        for (const auto& [column, value] : expected) EXPECT_EQ(r->text(column), value) << "column " << column;
    }

    static TestDatabase* database;
    // The port the reader reaches the server on, when not the server's own (a forwarder's).
    unsigned databasePort = 0;
    TempDir air{"vkair"};
    TempDir profile;
    core::RecordingChannel channel;
    core::FixedClock clock{text::DateTime{{2026, 12, 13}, {9, 15, 30}}};
    std::unique_ptr<app::Engine> engine;
    std::unique_ptr<app::PollingCycle> cycle;
    // No database when the suite could not set one up: the test then fails, it never crashes.
    db::Connection conn{"check", database != nullptr ? database->settings() : db::ConnectionSettings{}};
};

inline TestDatabase* ReaderTest::database = nullptr;

}  // namespace varnok::testsupport
