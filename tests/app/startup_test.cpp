// Start-up against the real server: profile, reader.conf and the company settings.
#include <gtest/gtest.h>

#include "app/company_settings_loader.hpp"
#include "app/engine.hpp"
#include "platform/files.hpp"
#include "support/temp_dir.hpp"
#include "support/test_database.hpp"

using namespace varnok;

namespace {

// A folder as this system writes it: "/" is "\" on Windows.
std::string native(std::string path) {
    // Each '/' becomes platform::kPathSeparator and every other character is kept, so
    // "/var/lib/varnok/air/" comes back unchanged where the separator is '/' and as
    // "\var\lib\varnok\air\" on Windows.
    for (auto& c : path) {
        if (c == '/') c = platform::kPathSeparator;
    }
    return path;
}

}  // namespace
using varnok::testsupport::TempDir;
using varnok::testsupport::TestDatabase;

// The suite shares one database, re-seeded before every test. Each test gets its own temporary
// profile folder, recording channel, fixed clock and engine.
class StartupTest : public ::testing::Test {
protected:
    // The database is made once for the whole suite. A failure to make it shows up in each test
    // through the ASSERT_NE in SetUp, not here.
    static void SetUpTestSuite() { database = TestDatabase::forSuite("startup"); }
    // The pointer is reset after the delete so it does not dangle if the suite is set up again.
    static void TearDownTestSuite() {
        delete database;
        database = nullptr;
    }
    // The listed tables are emptied and then demo-data.sql is loaded. Tests that delete rows, add
    // a second geninfo row or alter trprint therefore leave nothing behind for the next test.
    void SetUp() override {
        ASSERT_NE(database, nullptr) << "the suite's database could not be set up";
        database->sql(
            "DELETE FROM geninfo; DELETE FROM agencies; DELETE FROM vendors; DELETE FROM spcomm; "
            "DELETE FROM subagent; DELETE FROM operators; DELETE FROM login;");
        database->loadFile(testsupport::sourceDir() / "sql" / "demo-data.sql");
        writeProfile(database->name());
    }
    void writeProfile(const std::string& dbName) {
        profile.write("VKS.txt",
                      "DEMO\n\n" + TestDatabase::host() + "\n" + dbName + "\n" + TestDatabase::user() + "\n");
        const auto conf = profile.write(
            "reader.conf", "[database]\npassword = \"\"\nport = " + std::to_string(TestDatabase::port()) + "\n");
        std::filesystem::permissions(conf, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace);
    }
    // Each test calls this at most once, so the result and channel.entries describe that single
    // start-up.
    app::StartupResult start() { return engine.startup(profile.path()); }

    static TestDatabase* database;
    TempDir profile;
    core::RecordingChannel channel;
    core::FixedClock clock{text::DateTime{{2026, 12, 12}, {9, 30, 0}}};
    // Declared after channel and clock, so both are already constructed when the engine is built
    // from them.
    app::Engine engine{channel, clock};
};
// The suite's database pointer stays null until SetUpTestSuite runs.
TestDatabase* StartupTest::database = nullptr;

// Against the untouched demo data, start-up runs, loads the settings and tells the operator
// nothing.
TEST_F(StartupTest, LoadsEveryCompanySetting) {
    const auto result = start();
    EXPECT_EQ(result.end, app::StartupResult::End::Run);
    EXPECT_TRUE(result.settingsLoaded);
    EXPECT_TRUE(channel.entries.empty());
    const auto& s = engine.state().settings;
    EXPECT_EQ(s.GenCompID, 7);
    EXPECT_EQ(s.compname, "شركة الواحة للسياحة والسفر");
    // The AIR folder is stored with underscores and comes back translated into native separators.
    EXPECT_EQ(s.GenAirFilePath, native("/var/lib/varnok/air/"));
    EXPECT_EQ(s.GenAirfileFormat, "AIR");
    EXPECT_EQ(s.GenAirFileSuffix, ".AIR");
    EXPECT_EQ(s.GenAirFileLong, "0000");
    EXPECT_EQ(s.GenAgentFilesPath, "_var_lib_varnok_agents_");  // only the AIR folder is translated
    EXPECT_EQ(s.GenisExZero, 1);
    EXPECT_EQ(s.GenRFAccount, "");
    EXPECT_EQ(s.GenNOFTGLAccNo, "1201001");
    EXPECT_EQ(s.GenInactiveGLAccNo, "1201002");
    EXPECT_EQ(s.GenFlag, "0");
    EXPECT_EQ(s.at[3], "كشف حساب");
    EXPECT_EQ(engine.MyConnection1().settings().database, database->name());
    EXPECT_EQ(engine.MyConnection2().settings().database, database->name());
}

// With geninfo empty, the program still runs. It reports one error, and settings stay at their
// empty defaults.
TEST_F(StartupTest, EmptyGeninfoIsToldAndNothingIsLoaded) {
    database->sql("DELETE FROM geninfo;");
    const auto result = start();
    EXPECT_EQ(result.end, app::StartupResult::End::Run);
    EXPECT_FALSE(result.settingsLoaded);
    ASSERT_EQ(channel.entries.size(), 1u);
    EXPECT_EQ(channel.entries[0].kind, core::OperatorChannel::Kind::Error);
    EXPECT_EQ(channel.entries[0].text, app::kNoCompanyDataMessage);
    EXPECT_EQ(engine.state().settings.GenFlag, "");
    // This stays empty even though the agencies rows are still there, because the agency reads
    // follow the geninfo read.
    EXPECT_EQ(engine.state().settings.GenNOFTGLAccNo, "");  // the agency reads do not run
}

// Removing agency 778877 empties only GenInactiveGLAccNo, with no message. GenNOFTGLAccNo still
// comes from its own agency row.
TEST_F(StartupTest, MissingSpecialAgencyLeavesItsAccountEmptySilently) {
    database->sql("DELETE FROM agencies WHERE agencyid = 778877;");
    EXPECT_TRUE(start().settingsLoaded);
    EXPECT_TRUE(channel.entries.empty());
    EXPECT_EQ(engine.state().settings.GenNOFTGLAccNo, "1201001");
    EXPECT_EQ(engine.state().settings.GenInactiveGLAccNo, "");
}

// A second geninfo row with company 9 and another folder changes nothing: the values are still the
// demo row's 7 and its AIR folder.
TEST_F(StartupTest, OnlyTheFirstGeninfoRowCounts) {
    database->sql("INSERT INTO geninfo (genCompID, airfilepath, isexzero, trprint) VALUES (9, 'X:_other_', 0, 0);");
    start();
    EXPECT_EQ(engine.state().settings.GenCompID, 7);
    EXPECT_EQ(engine.state().settings.GenAirFilePath, native("/var/lib/varnok/air/"));
}

// Without VKS.txt, start-up ends with Quit and one error.
TEST_F(StartupTest, NoProfileFileEndsTheProgramNamingTheRealPath) {
    std::filesystem::remove(profile.path() / "VKS.txt");
    const auto result = start();
    EXPECT_EQ(result.end, app::StartupResult::End::Quit);
    ASSERT_EQ(channel.entries.size(), 1u);
    // An error that names both files and the folder searched, after the old program's words.
    EXPECT_EQ(channel.entries[0].kind, core::OperatorChannel::Kind::Error);
    const std::string& text = channel.entries[0].text;
    // rfind(..., 0) == 0 checks that the message starts with the Varnok.txt path followed by "
    // File does not exist".
    EXPECT_EQ(text.rfind((profile.path() / "Varnok.txt").string() + " File does not exist", 0), 0u) << text;
    EXPECT_NE(text.find("no profile in " + profile.path().string() + " (neither VKS.txt nor Varnok.txt)"),
              std::string::npos)
        << text;
}

// A reader.conf with no [database] password ends the program, names the missing key, and
// connection 1 is never opened.
TEST_F(StartupTest, MissingPasswordSettingEndsTheProgram) {
    profile.write("reader.conf", "[database]\ncharset = \"latin1\"\n");
    const auto result = start();
    EXPECT_EQ(result.end, app::StartupResult::End::Quit);
    ASSERT_EQ(channel.entries.size(), 1u);
    EXPECT_NE(channel.entries[0].text.find("[database] password"), std::string::npos);
    EXPECT_FALSE(engine.MyConnection1().connected());
}

// One clear error: the keys reader.conf knows, and which of lines 3 to 5 would have done
// without one. The window goes on without a database, as it always did.
TEST_F(StartupTest, AnUnknownSiteIsOneErrorNamingTheKnownSitesAndTheEmptyLines) {
    profile.write("VKS.txt", "SIRTE\n\ndb.example.ly\n\nclerk\n");
    profile.write("reader.conf",
                  "[database]\npassword = \"\"\n[[site]]\nkey = \"MISRATA\"\ndatabase = \"m\"\nuser = "
                  "\"u\"\nserver = \"10.0.0.1\"\n[[site]]\nkey = \"BENGHAZI\"\ndatabase = \"b\"\nuser = "
                  "\"u\"\nserver = \"10.0.0.2\"\n");
    const auto result = start();
    EXPECT_EQ(result.end, app::StartupResult::End::Run);
    EXPECT_TRUE(result.configError);
    EXPECT_FALSE(result.profileApplied);
    EXPECT_FALSE(result.settingsLoaded);
    ASSERT_EQ(channel.entries.size(), 1u);
    const std::string& text = channel.entries[0].text;
    EXPECT_NE(text.find("site 'SIRTE'"), std::string::npos) << text;
    EXPECT_NE(text.find("its sites: MISRATA, BENGHAZI"), std::string::npos) << text;
    EXPECT_NE(text.find("line 4 (the database) is empty"), std::string::npos) << text;
    EXPECT_EQ(text.find("line 3"), std::string::npos) << text;
    // The profile was not applied, so connection 1 keeps the name varnokdata.
    EXPECT_EQ(engine.MyConnection1().settings().database, "varnokdata");
}

// The profile gives only a lower-case site key. Database, user and server then come from the DEMO
// site row, and the settings are expected to load.
TEST_F(StartupTest, SiteRowOfReaderConfIsUsed) {
    profile.write("VKS.txt", "demo\n");
    profile.write("reader.conf", "[database]\npassword = \"\"\nport = " + std::to_string(TestDatabase::port()) +
                                     "\n[[site]]\nkey = \"DEMO\"\ndatabase = \"" + database->name() + "\"\nuser = \"" +
                                     TestDatabase::user() + "\"\nserver = \"" + TestDatabase::host() + "\"\n");
    std::filesystem::permissions(profile.path() / "reader.conf",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    EXPECT_TRUE(start().settingsLoaded);
    EXPECT_EQ(engine.state().settings.GenCompID, 7);
}

// Port 1 on the local host is expected to have no server. The program runs on with one message
// that names the host.
TEST_F(StartupTest, UnreachableServerIsToldAndTheProgramRunsOn) {
    profile.write("VKS.txt", "X\n\n127.0.0.1\nnone\nnobody\n");
    profile.write("reader.conf", "[database]\npassword = \"\"\nport = 1\n");
    std::filesystem::permissions(profile.path() / "reader.conf",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    const auto result = start();
    EXPECT_EQ(result.end, app::StartupResult::End::Run);
    EXPECT_FALSE(result.settingsLoaded);
    ASSERT_EQ(channel.entries.size(), 1u);
    EXPECT_NE(channel.entries[0].text.find("127.0.0.1"), std::string::npos) << channel.entries[0].text;
}

// trprint is made a text column holding 'yes', so reading it as a number fails partway through the
// settings.
TEST_F(StartupTest, AColumnThatIsNoNumberStopsTheRestOfTheSettings) {
    // trprint is read as an integer after the file naming columns: those stay set.
    database->sql("ALTER TABLE geninfo MODIFY trprint VARCHAR(10); UPDATE geninfo SET trprint = 'yes';");
    start();
    // The column is restored before the first ASSERT, so a failed assertion cannot leave geninfo
    // altered for later tests.
    database->sql("UPDATE geninfo SET trprint = '1'; ALTER TABLE geninfo MODIFY trprint INT;");
    ASSERT_EQ(channel.entries.size(), 1u);
    EXPECT_NE(channel.entries[0].text.find("'yes'"), std::string::npos) << channel.entries[0].text;
    EXPECT_EQ(engine.state().settings.GenAirFileLong, "0000");
    EXPECT_EQ(engine.state().settings.GenAgentFilesPath, "");
    EXPECT_EQ(engine.state().settings.GenFlag, "");
}

// Every underscore becomes a folder separator, including a leading one: "_srv_air_" gives
// "/srv/air/" in native form.
TEST(AirFolder, UnderscoresBecomeFolderSeparators) {
    EXPECT_EQ(app::airFolderFromStored("D:_Amadeus_AIR_"), native("D:/Amadeus/AIR/"));
    EXPECT_EQ(app::airFolderFromStored("_srv_air_"), native("/srv/air/"));
}
