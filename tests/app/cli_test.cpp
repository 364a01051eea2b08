// The varnok-reader program as a person runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/single_instance.hpp"
#include "db/query.hpp"
#include "support/temp_dir.hpp"
#include "support/test_database.hpp"

using namespace varnok;
using varnok::testsupport::runCommand;
using varnok::testsupport::TempDir;
using varnok::testsupport::TestDatabase;

namespace {
const std::string kBin = VARNOK_READER_BIN;

// A profile that reaches the test database, its reader.conf readable by its owner alone.
void writeProfile(TempDir& profile, const TestDatabase& database) {
    profile.write("VKS.txt",
                  "X\n\n" + TestDatabase::host() + "\n" + database.name() + "\n" + TestDatabase::user() + "\n");
    const auto conf = profile.write(
        "reader.conf", "[database]\npassword = \"\"\nport = " + std::to_string(TestDatabase::port()) + "\n");
    ::chmod(conf.c_str(), 0600);
}
}  // namespace

TEST(Cli, HelpAndVersion) {
    std::string out;
    EXPECT_EQ(runCommand(kBin + " --help", out), 0);
    for (const char* verb : {"--headless", "--profile-dir", "once", "drain", "read", "parse", "hash-code", "check"}) {
        EXPECT_NE(out.find(verb), std::string::npos) << verb;
    }
    EXPECT_EQ(runCommand(kBin + " --version", out), 0);
    EXPECT_NE(out.find("4.84"), std::string::npos);
}

TEST(Cli, CheckPrintsTheSettingsLoadedFromTheDatabase) {
    TestDatabase database("cli");
    database.loadFile(testsupport::sourceDir() / "sql" / "demo-data.sql");
    TempDir profile;
    writeProfile(profile, database);
    std::string out;
    // The demo's AIR folder is not on this machine: nothing could be read, and check says so.
    database.sql("UPDATE geninfo SET airfilepath = '_nonexistent_vk_air_';");
    EXPECT_EQ(runCommand(kBin + " check --profile-dir " + profile.path().string(), out), 1) << out;
    EXPECT_NE(out.find("the AIR folder /nonexistent/vk/air/ does not exist"), std::string::npos) << out;

    TempDir air("vkair"), agent("vkagent");
    std::string stored = air.path().string() + "/";
    for (auto& c : stored) c = c == '/' ? '_' : c;
    db::Connection conn("check", database.settings());
    db::Query folder(conn, "UPDATE geninfo SET airfilepath = :x1");
    folder.setText("x1", stored);
    folder.execute();
    // And the demo's sub-agent writes into a folder of this machine.
    db::Query agents(conn, "UPDATE subagent SET agentpath = :x1");
    agents.setText("x1", agent.path().string() + "/");
    agents.execute();
    EXPECT_EQ(runCommand(kBin + " check --profile-dir " + profile.path().string(), out), 0) << out;
    EXPECT_NE(out.find("شركة الواحة"), std::string::npos) << out;
    EXPECT_NE(out.find(air.path().string() + "/"), std::string::npos) << out;
    EXPECT_NE(out.find("1201001"), std::string::npos) << out;
    EXPECT_NE(out.find("sub-agent SG:        " + agent.path().string() + "/ (copies can be written)"),
              std::string::npos)
        << out;

    // The profile folder can also come from the environment.
    EXPECT_EQ(runCommand("VARNOK_PROFILE_DIR=" + profile.path().string() + " " + kBin + " check", out), 0) << out;
    EXPECT_NE(out.find("lease:             free"), std::string::npos) << out;
    EXPECT_EQ(out.find("shorter than the reading cycle"), std::string::npos) << out;
    // A lease shorter than a cycle would lapse between two cycles of an idle reader.
    profile.write("reader.conf", "[database]\npassword = \"\"\nport = " + std::to_string(TestDatabase::port()) +
                                     "\n[reader]\nlease_seconds = 4\n");
    EXPECT_EQ(runCommand(kBin + " check --profile-dir " + profile.path().string(), out), 0) << out;
    EXPECT_NE(out.find("lease_seconds = 4 is shorter than the reading cycle (9.5 s)"), std::string::npos) << out;

    // Without the lease table the reader would read nothing: check says so, and what to run.
    database.sql("DROP TABLE varnok_reader_lease;");
    EXPECT_EQ(runCommand(kBin + " check --profile-dir " + profile.path().string(), out), 1) << out;
    EXPECT_NE(out.find("the reader's lease table varnok_reader_lease is missing in database " + database.name()),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("/usr/share/varnok-reader/sql/reader-lease.sql"), std::string::npos) << out;
    // A run by hand does not wait for it (a scheduled once would pile up): it says what to run,
    // and ends as a setting to mend does.
    for (const std::string verb : {"once", "drain"}) {
        EXPECT_EQ(runCommand(kBin + " " + verb + " --profile-dir " + profile.path().string(), out), 78) << verb << out;
        EXPECT_NE(out.find("/usr/share/varnok-reader/sql/reader-lease.sql"), std::string::npos) << verb << out;
    }
}

TEST(Cli, SecondCopyEndsWithoutTouchingTheDatabase) {
    TempDir runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const auto held = app::SingleInstanceGuard::acquire(app::kSingleInstanceName);
    ASSERT_TRUE(held);
    EXPECT_FALSE(app::SingleInstanceGuard::acquire(app::kSingleInstanceName));

    // A profile whose server would refuse: had the copy connected, it would say so.
    TempDir profile;
    profile.write("VKS.txt", "X\n\n127.0.0.1\nnone\nnobody\n");
    profile.write("reader.conf", "[database]\npassword = \"\"\nport = 1\n");
    std::string out;
    EXPECT_NE(runCommand(kBin + " --headless --profile-dir " + profile.path().string(), out), 0);
    EXPECT_NE(out.find("Only one copy of Varnok Ticket Reader can be executed at the same time!"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("127.0.0.1"), std::string::npos) << out;
    ::unsetenv("XDG_RUNTIME_DIR");
}

// A profile this user may not read is told as such, with who is asking and the group that
// would let them in, never as a missing file; and a settings error ends with 78, which the
// unit does not restart on. The program runs as nobody: root reads everything.
TEST(Cli, AProfileThisUserMayNotReadIsToldApartFromAMissingOne) {
    const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    TempDir profile;
    const auto vks = profile.write("VKS.txt", "X\n\n127.0.0.1\nnone\nnobody\n");
    const auto conf = profile.write("reader.conf", "[database]\npassword = \"\"\nport = 1\n");
    ASSERT_EQ(::chown(profile.path().c_str(), 0, 1), 0);  // root:daemon, a group nobody is not in
    const std::string check = asNobody + kBin + " check --profile-dir " + profile.path().string();
    // The advice follows from the real owner, group and mode: joining a group that may read,
    // letting read a group the user is in already (600 root:varnok wants 640), or both.
    struct Case {
        const char* what;
        mode_t folder, vks, conf;
        gid_t confGroup;
        std::string says;
    };
    const Case cases[] = {
        {"the folder", 0750, 0644, 0644, 0,
         "cannot read " + profile.path().string() +
             ": permission denied for user nobody (uid 65534); it is open to "
             "group daemon: add the user with 'adduser nobody daemon'"},
        {"the folder, closed to its group too", 0700, 0644, 0644, 0,
         "neither the user nor its group daemon may read it: 'chmod g+rx " + profile.path().string() +
             "' and 'adduser nobody daemon'"},
        {"the profile", 0755, 0600, 0644, 0, "cannot read " + vks.string() + ": permission denied for user nobody"},
        {"reader.conf", 0755, 0644, 0600, 0, "cannot read " + conf.string() + ": permission denied for user nobody"},
        {"reader.conf of the user's own group, which may not read it", 0755, 0644, 0600, 65534,
         "the user is in its group nogroup, which may not read it: 'chmod g+r " + conf.string() + "'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::chmod(profile.path().c_str(), c.folder);
        ::chmod(vks.c_str(), c.vks);
        ::chmod(conf.c_str(), c.conf);
        ASSERT_EQ(::chown(conf.c_str(), 0, c.confGroup), 0);
        std::string out;
        EXPECT_EQ(runCommand(check, out), 78) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(out.find("does not exist"), std::string::npos) << out;
    }
    // A folder with no profile at all still says so, and is a settings error too.
    TempDir empty;
    std::string out;
    EXPECT_EQ(runCommand(kBin + " check --profile-dir " + empty.path().string(), out), 78) << out;
    EXPECT_NE(out.find("no profile in"), std::string::npos) << out;
}

// The import list as a person and a script read it: newest first, a filter, a page, and one
// file's record with its flagged columns marked under their line.
TEST(Cli, ListAndShowTheImportList) {
    TestDatabase database("cli");
    database.loadFile(testsupport::sourceDir() / "sql" / "demo-data.sql");
    TempDir profile;
    writeProfile(profile, database);
    database.sql(
        "INSERT INTO varnok_import (reader, file_number, file_name, host, first_read, last_read, record_kind, "
        "tickets_listed, tickets_posted, documents, total, outcome, reason, flag_line, flag_columns, flag_field, "
        "record, still_open) VALUES "
        "('automatic', 1, 'AIR0001.AIR', 'desk-1', '2026-12-12 09:00:00', '2026-12-12 09:00:00', 'sale', 1, 1, "
        "'148-2000000001 SALEM/OMAR MR\\n', 120, 'posted', NULL, NULL, NULL, NULL, 'AIR-BLK207\\nENDX\\n', 0), "
        "('automatic', 2, 'AIR0002.AIR', 'desk-1', '2026-12-13 09:00:00', '2026-12-13 09:00:00', 'sale', 1, 0, '', 0, "
        "'flagged', 'AirFare: ''12.5x'' is not a valid amount', 2, '3-5', 'AirFare', 'AIR-BLK207\\nK-F12.5x\\nENDX\\n', 0);");
    const std::string dir = " --profile-dir " + profile.path().string();
    std::string out;
    ASSERT_EQ(runCommand(kBin + " list --json" + dir, out), 0) << out;
    const auto second = out.find("\"file_name\": \"AIR0002.AIR\"");
    const auto first = out.find("\"file_name\": \"AIR0001.AIR\"");
    ASSERT_NE(second, std::string::npos) << out;
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_LT(second, first) << "newest first";
    EXPECT_NE(out.find("\"outcome\": \"flagged\""), std::string::npos) << out;

    ASSERT_EQ(runCommand(kBin + " list --outcome posted --find SALEM" + dir, out), 0) << out;
    EXPECT_NE(out.find("AIR0001.AIR"), std::string::npos) << out;
    EXPECT_EQ(out.find("AIR0002.AIR"), std::string::npos) << out;
    ASSERT_EQ(runCommand(kBin + " list --limit 1" + dir, out), 0) << out;
    EXPECT_NE(out.find("AIR0002.AIR"), std::string::npos) << out;
    const auto more = out.find("more: --before ");
    ASSERT_NE(more, std::string::npos) << out;
    const std::string before = out.substr(more + 15, out.find('\n', more) - more - 15);
    ASSERT_EQ(runCommand(kBin + " list --before " + before + dir, out), 0) << out;
    EXPECT_NE(out.find("AIR0001.AIR"), std::string::npos) << out;
    EXPECT_EQ(out.find("AIR0002.AIR"), std::string::npos) << out;

    ASSERT_EQ(runCommand(kBin + " show " + before + dir, out), 0) << out;
    EXPECT_NE(out.find("   2  K-F12.5x\n        ^^^ AirFare: '12.5x' is not a valid amount"), std::string::npos) << out;
    EXPECT_NE(runCommand(kBin + " show 999999" + dir, out), 0) << out;
}
