// The reader as an IT person runs it as a service: systemd's notifications, journald's
// priorities, SIGHUP, status, and check and the command line telling the truth.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "nothing_lost.hpp"
#include "reader_fixture.hpp"
#include "support/notify_socket.hpp"
#include "support/processes.hpp"

using namespace varnok;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testsupport::ChildProcess;
using testsupport::NotifySocket;
using testsupport::ReaderTest;
using testsupport::runCommand;

namespace {

const std::string kBin = VARNOK_READER_BIN;

}  // namespace

class ServiceTest : public ReaderTest {
protected:
    std::string run(const std::string& verb) const {
        return "env XDG_RUNTIME_DIR=" + runtime.path().string() + " " + kBin + " " + verb + " --profile-dir " +
               profile.path().string();
    }
    testsupport::TempDir runtime;
};

TEST_F(ServiceTest, TheDaemonTellsSystemdWhenReadyAliveWhatItDoesAndWhenItStops) {
    drop(1, "batch_et.AIR");
    NotifySocket notify;
    ChildProcess daemon("env NOTIFY_SOCKET=" + notify.path() + " " + run("--headless"));
    std::string seen = notify.until("WATCHDOG=1");
    EXPECT_NE(seen.find("READY=1"), std::string::npos) << seen;
    seen = notify.until("STATUS=last: file 1");
    EXPECT_NE(seen.find("waiting for file 2"), std::string::npos) << seen;

    // SIGHUP reads reader.conf again and says what changed.
    profile.write("reader.conf",
                  "[database]\npassword = \"\"\nport = " + std::to_string(testsupport::TestDatabase::port()) +
                      "\n[reader]\nsettle_seconds = 5\n");
    daemon.signal(SIGHUP);
    std::this_thread::sleep_for(milliseconds(500));
    daemon.signal(SIGTERM);
    ASSERT_TRUE(daemon.wait(seconds(10)));
    seen = notify.until("STOPPING=1", seconds(2));
    EXPECT_NE(seen.find("STOPPING=1"), std::string::npos) << seen;
    const std::string log = daemon.text();
    EXPECT_NE(log.find("varnok-reader " VARNOK_VERSION " started: profile folder " + profile.path().string()),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("reload: settle_seconds 0 -> 5"), std::string::npos) << log;
}

// The daemon reads a whole backlog in one cycle unless told otherwise. Such a cycle may outlast
// WatchdogSec: every file read pings the watchdog and brings the status line up to date, long
// before the cycle ends.
TEST_F(ServiceTest, EachFileOfABacklogPingsTheWatchdog) {
    start("settle_seconds = 0\n");
    drop(1, "batch_et.AIR");
    drop(2, "batch_bt.AIR");
    drop(3, "sale_family_domestic.AIR");
    // The cycle is held in the third file, so whatever came before came from inside it.
    conn.execute(
        "CREATE TRIGGER slow BEFORE INSERT ON foreigntrans FOR EACH ROW BEGIN IF NEW.docno = '2000000002' THEN SET "
        "@pause = SLEEP(3); END IF; END");
    NotifySocket notify;
    ChildProcess daemon("env NOTIFY_SOCKET=" + notify.path() + " " + run("--headless"));
    const std::string seen = notify.until("STATUS=last: file 2", seconds(20));
    EXPECT_NE(seen.find("WATCHDOG=1\nSTATUS=last: file 1"), std::string::npos) << seen;
    EXPECT_NE(seen.find("WATCHDOG=1\nSTATUS=last: file 2"), std::string::npos) << seen;
    EXPECT_EQ(count("airfileseqsn where airfileid = 3"), 0) << "the cycle ended before the status came";
    daemon.signal(SIGTERM);
    ASSERT_TRUE(daemon.wait(seconds(10)));
}

TEST_F(ServiceTest, UnderJournaldEachLineCarriesItsPriorityAndNoTimeStamp) {
    std::string out;
    // JOURNAL_STREAM names the stream the line goes to: here the pipe that stderr is.
    ASSERT_EQ(
        runCommand("sh -c 'JOURNAL_STREAM=$(stat -L -c %d:%i /proc/self/fd/2) exec " + run("once") + "' 2>&1", out), 3)
        << out;
    EXPECT_NE(out.find("<6>no file waiting"), std::string::npos) << out;
    EXPECT_EQ(out.find("20"), std::string::npos) << out;  // no year of a time stamp
    // Inherited by a program whose stderr is something else, the variable does not count.
    ASSERT_EQ(runCommand("JOURNAL_STREAM=1:2 " + run("once"), out), 3);
    EXPECT_EQ(out.find("<6>"), std::string::npos) << out;
}

TEST_F(ServiceTest, StatusShowsWhatWasReadWhatFailedAndWhatItWaitsFor) {
    drop(1, "sale_family_domestic.AIR");
    drop(2, "error_bad_fare.AIR");
    drop(3, "batch_et.AIR");
    for (int i = 0; i < 3; ++i) readOnce();
    drop(5, "batch_bt.AIR");  // 4 is missing

    std::string out;
    ASSERT_EQ(runCommand(run("status --json"), out), 0) << out;
    const auto j = nlohmann::json::parse(out);
    EXPECT_EQ(j["next"]["number"], 4);
    EXPECT_EQ(j["next"]["state"], "missing");
    EXPECT_EQ(j["next"]["files_beyond"], 1);
    ASSERT_EQ(j["last_files"].size(), 3u);
    EXPECT_EQ(j["last_files"][0]["number"], 3);
    EXPECT_EQ(j["last_files"][0]["kind"], "ET");
    EXPECT_EQ(j["last_files"][1]["number"], 2);
    // The trace's short form, and where the file is at fault.
    EXPECT_EQ(j["last_files"][1]["error"], "AirFare: '12.5x' is not a");
    EXPECT_EQ(j["last_files"][1]["where"]["line"], 11);
    EXPECT_EQ(j["last_files"][1]["where"]["columns"], "7-15");
    EXPECT_EQ(j["last_files"][2]["kind"], "sale");
    EXPECT_EQ(j["last_files"][2]["tickets"].size(), 3u);
    EXPECT_EQ(j["last_files"][2]["tickets"][0]["ticket"], "148-2000000001");
    ASSERT_EQ(j["per_day"].size(), 1u);
    EXPECT_EQ(j["per_day"][0]["files"], 3);
    EXPECT_EQ(j["per_day"][0]["tickets"], 3);
    EXPECT_EQ(j["per_day"][0]["failures"], 1);

    ASSERT_EQ(runCommand(run("status"), out), 0) << out;
    EXPECT_NE(out.find("next file:   4 ("), std::string::npos) << out;
    EXPECT_NE(out.find("missing while file 5 and perhaps others wait"), std::string::npos) << out;
    EXPECT_NE(out.find("Reader Error at AIR0002.AIR: AirFare: '12.5x' is not a\n          line 11, columns 7-15: "
                       "'12.5x' is not a valid amount (AirFare)"),
              std::string::npos)
        << out;

    // The next file there, but still being written.
    const std::string partial = "AIR-BLK207;7A;;245;0000000000;1A1234567;001001\r\nAMD 0101234567;1/1\r\n";
    air.write("AIR0004.AIR", partial);
    ASSERT_EQ(runCommand(run("status --json"), out), 0) << out;
    EXPECT_EQ(nlohmann::json::parse(out)["next"]["state"], "being written");
}

// Each mistake an IT person makes is named where it is, with the way out.
TEST_F(ServiceTest, CheckAndTheCommandLineTellTheTruth) {
    std::string out;
    const std::string conf = "[database]\npassword = \"\"\nport = " + std::to_string(testsupport::TestDatabase::port());

    profile.write("reader.conf", conf + "\n[reader]\nsetle_seconds = 3\n");
    EXPECT_EQ(runCommand(run("check"), out), 78) << out;  // a settings error: no use restarting
    EXPECT_NE(out.find("[reader]: unknown setting 'setle_seconds'; did you mean 'settle_seconds'?"), std::string::npos)
        << out;

    // A byte-order mark in front of the site key is no part of it.
    profile.write("reader.conf", conf + "\n[[site]]\nkey = \"DEMO\"\ndatabase = \"" + database->name() +
                                     "\"\nuser = \"" + testsupport::TestDatabase::user() + "\"\nserver = \"" +
                                     testsupport::TestDatabase::host() + "\"\n");
    profile.write("VKS.txt",
                  "\xEF\xBB\xBF"
                  "DEMO\n\nsrv\n\n\n");
    EXPECT_EQ(runCommand(run("check"), out), 0) << out;
    EXPECT_NE(out.find("(site DEMO)"), std::string::npos) << out;
    EXPECT_NE(out.find("line 3 'srv' is shorter than 9 characters and is not used"), std::string::npos) << out;
    EXPECT_NE(out.find("reader.conf:        " + (profile.path() / "reader.conf").string()), std::string::npos) << out;
    EXPECT_NE(out.find("reader options:     settle_seconds 2"), std::string::npos) << out;
    // In the IT person's words, every line with something on it.
    EXPECT_NE(out.find("main connection:    "), std::string::npos) << out;
    EXPECT_NE(out.find("second connection:  "), std::string::npos) << out;
    EXPECT_EQ(out.find("MyConnection"), std::string::npos) << out;
    EXPECT_EQ(out.find(":\n"), std::string::npos) << out;
    EXPECT_EQ(out.find(": \n"), std::string::npos) << out;

    EXPECT_EQ(runCommand(kBin + " once --no-such-option", out), 2) << out;
    EXPECT_EQ(runCommand(kBin + " no-such-verb", out), 2) << out;
    for (const char* verb : {"check", "status", "once", "drain", "read"}) {
        EXPECT_EQ(runCommand(kBin + " " + verb + " --help", out), 0) << verb;
        EXPECT_NE(out.find("--profile-dir"), std::string::npos) << verb << out;
    }
    // Through the server's socket, check names the socket, not a port it does not use.
    const char* socket = std::getenv("VARNOK_TEST_DB_SOCKET");
    ASSERT_NE(socket, nullptr);
    profile.write("reader.conf", "[database]\npassword = ''\nsocket = '" + std::string(socket) + "'\n");
    profile.write("VKS.txt", "X\n\nlocalhost\n" + database->name() + "\n" + testsupport::TestDatabase::user() + "\n");
    EXPECT_EQ(runCommand(run("check"), out), 0) << out;
    EXPECT_NE(out.find("main connection:    " + testsupport::TestDatabase::user() + "@localhost through the socket " +
                       socket + ", database " + database->name()),
              std::string::npos)
        << out;

    EXPECT_EQ(runCommand(kBin + " status --help", out), 0);
    EXPECT_NE(out.find("--days N"), std::string::npos) << out;
    EXPECT_EQ(out.find("INT"), std::string::npos) << out;
    EXPECT_EQ(runCommand(kBin + " drain --help", out), 0);
    EXPECT_NE(out.find("--mode"), std::string::npos) << out;
    EXPECT_EQ(runCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + kBin, out), 2) << out;
    EXPECT_NE(out.find("--headless"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;

    // The foreign-transaction reader runs on the flag alone, mode-box code or none.
    start("settle_seconds = 0\n");
    drop(1, "batch_et.AIR");
    EXPECT_EQ(runCommand(run("once --mode foreign"), out), 0) << out;
    EXPECT_EQ(count("airfileseqforetrans where airfileid = 1"), 1);
}

// What holds reading up shows in systemd's status line and in `status`, which a desk operator
// runs in a process of its own: an AIR folder that is gone, then a file left without its end
// line for minutes.
TEST_F(ServiceTest, TheStatusLineNamesAMissingFolderAndAFileHeldBack) {
    testsupport::TempDir state;
    NotifySocket notify;
    const std::string env = "env NOTIFY_SOCKET=" + notify.path() + " STATE_DIRECTORY=" + state.path().string() + " ";
    const std::string stored = [&] {
        std::string s = air.path().string() + "/gone/";
        for (auto& c : s) c = c == '/' ? '_' : c;
        return s;
    }();
    db::Query gone(conn, "UPDATE geninfo SET airfilepath = :folder");
    gone.setText("folder", stored);
    gone.execute();
    {
        ChildProcess daemon(env + run("--headless"));
        const std::string seen = notify.until("does not exist");
        EXPECT_NE(seen.find("STATUS=the AIR folder " + air.path().string() + "/gone/ does not exist"),
                  std::string::npos)
            << seen;
        std::string out;
        EXPECT_EQ(runCommand("STATE_DIRECTORY=" + state.path().string() + " " + run("status"), out), 0) << out;
        EXPECT_NE(out.find("service:     the AIR folder " + air.path().string() + "/gone/ does not exist"),
                  std::string::npos)
            << out;
        daemon.signal(SIGTERM);
        ASSERT_TRUE(daemon.wait(seconds(10)));
    }

    std::filesystem::create_directory(air.path() / "gone");
    std::string text = testsupport::fixtureText("sale_one_pax_intl.AIR");
    text.erase(text.rfind("ENDX"));
    const auto file = air.path() / "gone" / "AIR0001.AIR";
    std::ofstream(file, std::ios::binary) << text;
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(3));
    ChildProcess daemon(env + run("--headless"));
    const std::string seen = notify.until("incomplete for");
    EXPECT_NE(seen.find("STATUS=file 1 incomplete for 3 min (no end line yet)"), std::string::npos) << seen;
    daemon.signal(SIGTERM);
    ASSERT_TRUE(daemon.wait(seconds(10)));
}
