// The reader and the server as real processes, killed, stopped and started again in the middle
// of a read: afterwards every file is posted once or recorded, never lost or posted twice.
#include <sys/stat.h>

#include <fstream>
#include <random>
#include <thread>

#include "nothing_lost.hpp"
#include "reading/reader_lock.hpp"
#include "support/commit_cutter.hpp"
#include "support/notify_socket.hpp"
#include "support/processes.hpp"

using namespace varnok;
using testsupport::BooksCheck;
using testsupport::ChildProcess;
using testsupport::kFamily;
using testsupport::ReaderTest;
using testsupport::ScratchServer;

namespace {

const std::string kBin = VARNOK_READER_BIN;

using std::chrono::milliseconds;
using std::chrono::seconds;

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A ticket's posting that takes its time, so that a kill lands in the middle of a read.
constexpr const char* kSlowSecondTicket =
    "CREATE TRIGGER slow BEFORE INSERT ON foreigntrans FOR EACH ROW BEGIN "
    "IF NEW.docno = '2000000002' THEN SET @pause = SLEEP(3); END IF; END";

// The reader in the background against the test's database.
class CrashTest : public ReaderTest {
protected:
    std::string command(const std::string& verb) const {
        return "env XDG_RUNTIME_DIR=" + runtime.path().string() + " " + kBin + " " + verb + " --profile-dir " +
               profile.path().string();
    }
    // Waits until `condition` holds, for at most `limit`.
    template <class F>
    bool waitFor(F condition, milliseconds limit = seconds(20)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            try {
                if (condition()) return true;
            } catch (const std::exception&) {
                conn.close();  // the server may be away for a moment
            }
            std::this_thread::sleep_for(milliseconds(50));
        }
        return false;
    }
    // The family file's read started as `verb`, and caught inside its second ticket's posting:
    // the first ticket is in the books, the second's transaction is open.
    std::unique_ptr<ChildProcess> caughtInTheSecondTicket(const std::string& verb) {
        drop(1, "sale_family_domestic.AIR");
        conn.execute(kSlowSecondTicket);
        auto reader = std::make_unique<ChildProcess>(command(verb));
        const bool first = waitFor([&] { return count("foreigntrans where docno = '2000000001'") == 1; });
        EXPECT_TRUE(first) << reader->text();
        std::this_thread::sleep_for(milliseconds(300));
        return reader;
    }
    // Books that a clean read of the family file leaves: one row per ticket in each table.
    BooksCheck wholeFamily() { return BooksCheck(conn, kFamily, 1); }
    void expectSequence(int files) {
        for (int n = 1; n <= files; ++n)
            EXPECT_EQ(count("airfileseqsn where airfileid = " + std::to_string(n)), 1) << n;
        EXPECT_EQ(count("airfileseqsn"), files);
        EXPECT_EQ(count("traceop where Operation = 'Reader Error'"), 0);
        EXPECT_EQ(count("(select seqsn from foreigntrans group by seqsn having count(*) > 1) d"), 0);
    }

    std::vector<std::string> oneTicketSales(int files, long long firstTicket) {
        return testsupport::oneTicketSales(air, files, firstTicket);
    }

    testsupport::TempDir runtime;
};

// The same, against a server of the test's own that flushes at every commit like an agency's.
class ServerCrashTest : public testsupport::OnScratchServer<CrashTest> {};

}  // namespace

TEST_F(CrashTest, AReaderKilledInTheMiddleOfAFileReadsItAgainWithoutPostingTwice) {
    drop(2, "sale_one_pax_intl.AIR");
    {
        const auto reader = caughtInTheSecondTicket("drain");
        reader->signal(SIGKILL);
        ASSERT_TRUE(reader->wait(seconds(5)));
    }
    BooksCheck(conn, kFamily, 1).expectEachTicketWholeOrAbsent();
    EXPECT_EQ(count("foreigntrans where docno = '2000000001'"), 1);
    EXPECT_EQ(count("airfileseqsn"), 0);  // the file's outcome is not in: it is not consumed
    // The import list agrees with the books: the file's row is open, with the one ticket in.
    EXPECT_EQ(count("varnok_import"), 1);
    EXPECT_EQ(count("varnok_import where file_number = 1 and still_open = 1 and tickets_posted = 1 and "
                    "outcome = 'waiting'"),
              1);

    conn.execute("DROP TRIGGER slow");
    std::string out;
    EXPECT_EQ(testsupport::runCommand(command("drain"), out), 0) << out;
    EXPECT_NE(out.find("read again after an interrupted read; 1 ticket(s) already in the books were skipped"),
              std::string::npos)
        << out;
    wholeFamily().expectAllPostedOnce();
    EXPECT_EQ(count("airfilestkt where fileno = '1'"), 3);
    EXPECT_EQ(count("foreigntrans where docno = '1234567890'"), 1);
    expectSequence(2);
    // The read after the kill went on in the same row, and closed it.
    EXPECT_EQ(count("varnok_import where file_number = 1"), 1);
    EXPECT_EQ(count("varnok_import where file_number = 1 and still_open = 0 and tickets_posted = 3 and "
                    "outcome = 'posted'"),
              1);
}

TEST_F(CrashTest, KilledAtRandomMomentsOfADrainNoFileIsLostHalfPostedOrPostedTwice) {
    // Forty one-ticket sales with tickets of their own.
    constexpr int kFiles = 40;
    const std::vector<std::string> tickets = oneTicketSales(kFiles, 3000000000LL);
    conn.execute("CREATE TRIGGER slow BEFORE INSERT ON vendorstatment FOR EACH ROW SET @pause = SLEEP(0.08)");
    std::mt19937 random(20261212);
    int kills = 0;
    for (int round = 0; round < 12 && kills < 5 && count("airfileseqsn") < kFiles; ++round) {
        // A reader started while the server still holds the killed one's lock is turned away
        // and ends by itself; the next round tries again.
        ChildProcess reader(command("drain"));
        std::this_thread::sleep_for(milliseconds(150 + random() % 600));
        if (reader.wait(milliseconds(0))) continue;
        reader.signal(SIGKILL);
        reader.wait(seconds(5));
        ++kills;
        BooksCheck(conn, tickets, 1).expectEachTicketWholeOrAbsent();
    }
    EXPECT_GE(kills, 3);
    std::string out;
    ASSERT_TRUE(waitFor([&] { return testsupport::runCommand(command("drain"), out) == 0; })) << out;
    BooksCheck(conn, tickets, 1).expectAllPostedOnce();
    expectSequence(kFiles);
    // Whatever the kills cut off, each file has one row, closed, with its one ticket.
    EXPECT_EQ(count("varnok_import"), kFiles);
    EXPECT_EQ(count("varnok_import where still_open = 0 and tickets_posted = 1 and outcome = 'posted'"), kFiles);
}

// A group booking's pages are files like any other: a reader killed in the middle of the
// second page leaves the first in the books, and the next run posts the rest, nothing twice.
TEST_F(CrashTest, AReaderKilledBetweenThePagesOfAGroupBookingLosesNothing) {
    const std::vector<std::string> group = {"3100000001", "3100000002", "3100000003", "3100000004", "3100000005"};
    drop(1, "group_page_1_of_3.AIR");
    drop(2, "group_page_2_of_3.AIR");
    drop(3, "group_page_3_of_3.AIR");
    conn.execute(
        "CREATE TRIGGER slow BEFORE INSERT ON foreigntrans FOR EACH ROW BEGIN "
        "IF NEW.docno = '3100000004' THEN SET @pause = SLEEP(3); END IF; END");
    {
        ChildProcess reader(command("drain"));
        EXPECT_TRUE(waitFor([&] { return count("foreigntrans where docno = '3100000003'") == 1; })) << reader.text();
        std::this_thread::sleep_for(milliseconds(300));
        reader.signal(SIGKILL);
        ASSERT_TRUE(reader.wait(seconds(5)));
    }
    BooksCheck(conn, group, 1).expectEachTicketWholeOrAbsent();
    EXPECT_EQ(count("airfileseqsn"), 1);  // page 1 consumed, page 2 not

    conn.execute("DROP TRIGGER slow");
    std::string out;
    EXPECT_EQ(testsupport::runCommand(command("drain"), out), 0) << out;
    BooksCheck(conn, group, 1).expectAllPostedOnce();
    expectSequence(3);
}

TEST_F(ServerCrashTest, TheServerKilledInTheMiddleOfAReadAndStartedAgain) {
    drop(2, "batch_et.AIR");
    const auto reader = caughtInTheSecondTicket("drain");
    server->crash();
    std::this_thread::sleep_for(seconds(2));  // the reader meets the outage and waits
    server->revive();
    const auto status = reader->wait(seconds(60));
    ASSERT_TRUE(status);
    const std::string out = reader->text();
    EXPECT_EQ(*status, 0) << out;
    EXPECT_EQ(occurrences(out, "database unavailable"), 1) << out;
    EXPECT_EQ(occurrences(out, "database available again"), 1) << out;
    conn.close();
    wholeFamily().expectAllPostedOnce();
    EXPECT_EQ(count("airfilestkt where fileno = '2' and status = 'ET'"), 1);
    expectSequence(2);
}

// While the server is away the service's status line says so, and so does `status` run by an
// operator; once it is back the log names the file read then, and the line clears.
TEST_F(ServerCrashTest, AnOutageShowsInTheStatusLineAndInStatus) {
    testsupport::TempDir state;
    testsupport::NotifySocket notify;
    const std::string stateDir = "STATE_DIRECTORY=" + state.path().string() + " ";
    drop(1, "sale_one_pax_intl.AIR");
    ChildProcess daemon("env NOTIFY_SOCKET=" + notify.path() + " " + stateDir + command("--headless"));
    std::string seen = notify.until("STATUS=last: file 1");
    ASSERT_NE(seen.find("STATUS=last: file 1"), std::string::npos) << seen << daemon.text();

    server->crash();
    seen = notify.until("STATUS=database unreachable since ");
    EXPECT_NE(seen.find("STATUS=database unreachable since "), std::string::npos) << seen << daemon.text();
    std::string out;
    EXPECT_EQ(testsupport::runCommand(stateDir + command("status"), out), 1) << out;
    EXPECT_NE(out.find("service:     database unreachable since "), std::string::npos) << out;
    EXPECT_NE(out.find("problem:     database unreachable: "), std::string::npos) << out;

    server->revive();
    conn.close();
    drop(2, "batch_et.AIR");
    seen = notify.until("STATUS=last: file 2", seconds(60));
    const std::string last = seen.substr(seen.rfind("STATUS="));
    EXPECT_EQ(last.find("unreachable"), std::string::npos) << last;
    daemon.signal(SIGTERM);
    ASSERT_TRUE(daemon.wait(seconds(10)));
    EXPECT_NE(daemon.text().find("reading goes on, file 2 read"), std::string::npos) << daemon.text();
    expectSequence(2);
}

// A server still down when the service starts (a power cut that took both machines) is waited
// for like any outage, never given up on: the daemon is ready at once, its status line and
// `status` say why nothing is read, it says so once in the log, and the file is posted once the
// server is back. A clean stop leaves a line that says so.
TEST_F(ServerCrashTest, ADaemonStartedWhileTheServerIsDownPostsOnceItIsUp) {
    testsupport::TempDir state;
    testsupport::NotifySocket notify;
    const std::string stateDir = "STATE_DIRECTORY=" + state.path().string() + " ";
    drop(1, "sale_one_pax_intl.AIR");
    server->crash();
    ChildProcess daemon("env NOTIFY_SOCKET=" + notify.path() + " " + stateDir + command("--headless"));
    std::string seen = notify.until("STATUS=database unreachable since ");
    EXPECT_NE(seen.find("READY=1"), std::string::npos) << seen << daemon.text();
    EXPECT_NE(seen.find("STATUS=database unreachable since "), std::string::npos) << seen << daemon.text();
    std::string out;
    EXPECT_EQ(testsupport::runCommand(stateDir + command("status"), out), 1) << out;
    EXPECT_NE(out.find("service:     database unreachable since "), std::string::npos) << out;

    server->revive();
    conn.close();
    seen = notify.until("STATUS=last: file 1", seconds(60));
    EXPECT_NE(seen.find("STATUS=last: file 1"), std::string::npos) << seen << daemon.text();
    daemon.signal(SIGTERM);
    ASSERT_TRUE(daemon.wait(seconds(10)));
    const std::string log = daemon.text();
    EXPECT_EQ(occurrences(log, "database unavailable"), 1) << log;
    EXPECT_NE(log.find("company settings loaded"), std::string::npos) << log;
    expectSequence(1);
    EXPECT_EQ(count("foreigntrans where docno = '1234567890'"), 1);
    EXPECT_EQ(testsupport::runCommand(stateDir + command("status"), out), 0) << out;
    EXPECT_NE(out.find("service:     stopped at "), std::string::npos) << out;
    EXPECT_EQ(out.find("not running"), std::string::npos) << out;
}

TEST_F(ServerCrashTest, AHungServerNeitherHoldsTheDaemonPastSigtermNorLosesTheFile) {
    const auto daemon = caughtInTheSecondTicket("--headless");
    server->signal(SIGSTOP);  // the server stops answering in the middle of the second ticket
    std::this_thread::sleep_for(seconds(4));
    const auto asked = std::chrono::steady_clock::now();
    daemon->signal(SIGTERM);
    const auto status = daemon->wait(seconds(15));
    const auto took = std::chrono::steady_clock::now() - asked;
    server->signal(SIGCONT);
    ASSERT_TRUE(status) << "the daemon did not end after SIGTERM";
    EXPECT_LT(took, seconds(10));
    EXPECT_EQ(*status, 0) << daemon->text();
    EXPECT_NE(daemon->text().find("stop requested during a read that did not end in time"), std::string::npos)
        << daemon->text();

    conn.close();
    conn.execute("DROP TRIGGER slow");
    std::string out;
    EXPECT_EQ(testsupport::runCommand(command("drain"), out), 0) << out;
    wholeFamily().expectAllPostedOnce();
    expectSequence(1);
}

TEST_F(ServerCrashTest, OnceAndDrainWaitOutAnOutageForABoundedTimeOnly) {
    start("settle_seconds = 0\noutage_wait = 3\n");
    const auto reader = caughtInTheSecondTicket("drain");
    server->crash();
    const auto status = reader->wait(seconds(30));
    ASSERT_TRUE(status) << "drain did not give up";
    const std::string out = reader->text();
    EXPECT_EQ(*status, 1) << out;
    EXPECT_NE(out.find("gave up after waiting"), std::string::npos) << out;
    EXPECT_NE(out.find("nothing was consumed"), std::string::npos) << out;
    EXPECT_EQ(occurrences(out, "database unavailable"), 1) << out;

    server->revive();
    conn.close();
    BooksCheck(conn, kFamily, 1).expectEachTicketWholeOrAbsent();
    EXPECT_EQ(count("airfileseqsn"), 0);
}

// What leaves a reader standing still is said in the log, and check refuses a folder it
// could not read.
TEST_F(CrashTest, StallsAreToldAndASecondReaderIsTurnedAway) {
    drop(2, "batch_et.AIR");
    std::string out;
    EXPECT_EQ(testsupport::runCommand(command("once"), out), 3) << out;
    EXPECT_NE(out.find("file 1 is missing while file 2 and perhaps others wait"), std::string::npos) << out;

    // This test's engine reads, and holds the database while it lives.
    drop(1, "batch_et.AIR");
    EXPECT_EQ(readOnce().result, reading::ReadOutcome::Result::Read);
    EXPECT_EQ(testsupport::runCommand(command("once"), out), 1) << out;
    EXPECT_NE(out.find("another reader holds this database"), std::string::npos) << out;
    EXPECT_EQ(count("airfileseqsn"), 1);

    // A lock file that cannot be made is an error, never an abort.
    engine.reset();
    EXPECT_EQ(
        testsupport::runCommand(
            "env RUNTIME_DIRECTORY=/nonexistent/vk " + kBin + " once --profile-dir " + profile.path().string(), out),
        1)
        << out;
    EXPECT_NE(out.find("cannot create the lock file /nonexistent/vk/varnok-uniqueserverID.lock"), std::string::npos)
        << out;
}

// After 9999 comes 0000: a reader killed while it reads file 0000 leaves the sequence where it
// was, and the next run reads 0000 again before 0001.
TEST_F(CrashTest, AReaderKilledWhileItReadsFile0000ReadsItAgainAfterTheWrap) {
    conn.execute("INSERT INTO airfileseqsn (xdate, airfileid) VALUES ('2026-12-12', 9999)");
    drop(1, "sale_one_pax_intl.AIR");
    conn.execute(kSlowSecondTicket);
    drop(0, "sale_family_domestic.AIR");
    {
        ChildProcess reader(command("drain"));
        ASSERT_TRUE(waitFor([&] { return count("foreigntrans where docno = '2000000001'") == 1; })) << reader.text();
        std::this_thread::sleep_for(milliseconds(300));
        reader.signal(SIGKILL);
        ASSERT_TRUE(reader.wait(seconds(5)));
    }
    EXPECT_EQ(count("airfileseqsn where airfileid = 9999"), 1) << "the wrap forgot where the reader stood";
    EXPECT_EQ(count("airfileseqsn"), 1);

    conn.execute("DROP TRIGGER slow");
    std::string out;
    EXPECT_EQ(testsupport::runCommand(command("drain"), out), 0) << out;
    EXPECT_NE(out.find("1 ticket(s) already in the books were skipped"), std::string::npos) << out;
    wholeFamily().expectAllPostedOnce();
    EXPECT_EQ(count("airfileseqsn where airfileid = 0"), 1);
    EXPECT_EQ(count("airfileseqsn where airfileid = 1"), 1);
    EXPECT_EQ(count("airfileseqsn"), 2);
    EXPECT_EQ(count("foreigntrans where docno = '1234567890'"), 1);
}

// Both kinds of reader started at once against one database: one reads, the other is turned
// away with one line and consumes nothing.
TEST_F(CrashTest, AnAutomaticAndAForeignReaderStartedTogetherNeverShareTheDatabase) {
    const std::vector<std::string> tickets = oneTicketSales(12, 3100000000LL);
    // Slow enough that the first one still reads when the other's wait for the lock ends.
    conn.execute("CREATE TRIGGER slow BEFORE INSERT ON foreigntrans FOR EACH ROW SET @pause = SLEEP(1.2)");
    testsupport::TempDir otherRuntime;
    ChildProcess automatic(command("drain"));
    ChildProcess foreign("env XDG_RUNTIME_DIR=" + otherRuntime.path().string() + " " + kBin +
                         " drain --mode foreign --profile-dir " + profile.path().string());
    const auto a = automatic.wait(seconds(60));
    const auto f = foreign.wait(seconds(60));
    ASSERT_TRUE(a && f);
    EXPECT_NE(*a == 0, *f == 0) << "automatic:\n" << automatic.text() << "\nforeign:\n" << foreign.text();
    const std::string refused = *a == 0 ? foreign.text() : automatic.text();
    EXPECT_EQ(occurrences(refused, "another reader holds this database"), 1) << refused;
    EXPECT_EQ(refused.find("1 failed"), std::string::npos) << refused;  // no file failed
    EXPECT_EQ(count(*a == 0 ? "airfileseqforetrans" : "airfileseqsn"), 0);
    EXPECT_EQ(count(*a == 0 ? "airfileseqsn" : "airfileseqforetrans"), 12);
    EXPECT_EQ(count("airfilestkt"), 12);
    EXPECT_EQ(count("foreigntrans"), 12);
    if (*a == 0) BooksCheck(conn, tickets, 1).expectAllPostedOnce();
}

// A file the service user may not read is the administrator's to mend: nothing is consumed,
// the log names the file and the user, and the file is read once it may be.
TEST_F(CrashTest, AFileThisUserMayNotReadIsNotConsumed) {
    // Tests run as root, whom permissions do not stop: the reader runs as nobody.
    start("settle_seconds = 0\noutage_wait = 2\n");
    for (const auto& dir : {air.path(), profile.path(), runtime.path()}) ::chmod(dir.c_str(), 0777);
    ::chown((profile.path() / "reader.conf").c_str(), 65534, 65534);
    drop(1, "batch_et.AIR");
    ::chmod((air.path() / "AIR0001.AIR").c_str(), 0600);
    const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    std::string out;
    EXPECT_EQ(testsupport::runCommand(asNobody + command("drain"), out), 1) << out;
    EXPECT_NE(out.find("cannot read " + (air.path() / "AIR0001.AIR").string() + ": Permission denied for "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("uid 65534"), std::string::npos) << out;
    EXPECT_EQ(out.find("incomplete"), std::string::npos) << out;
    EXPECT_EQ(count("airfileseqsn"), 0);
    EXPECT_EQ(count("traceop where Operation = 'Reader Error'"), 0);

    ::chmod((air.path() / "AIR0001.AIR").c_str(), 0644);
    EXPECT_EQ(testsupport::runCommand(asNobody + command("drain"), out), 0) << out;
    EXPECT_EQ(count("airfileseqsn where airfileid = 1"), 1);
}

// A fault of the file system while a complete file is read is the folder's, never the
// record's: an I/O error on its tail is not taken for a missing end line, and a file that
// vanished between the look and the load is not booked as a broken record. Nothing is
// consumed, and the file is read once the fault has passed. The faults are injected into the
// reader's own system calls, on that file only.
TEST_F(CrashTest, AFileSystemFaultWhileAFileIsReadConsumesNothing) {
    start("settle_seconds = 0\noutage_wait = 1\nincomplete_after = 1\n");
    const struct {
        const char* what;
        const char* inject;  // strace's
        int exit;
    } faults[] = {
        {"an I/O error on every read of its tail", "-e trace=pread64 -e inject=pread64:error=EIO", 1},
        {"the file gone when it is loaded, back a moment later", "-e trace=openat -e inject=openat:error=ENOENT:when=3",
         0},
    };
    const std::string file = (air.path() / "AIR0001.AIR").string();
    drop(1, "sale_one_pax_intl.AIR");
    // Written an hour ago: a tail taken for one without its end line would be flagged at once.
    const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(file, hourAgo);
    for (const auto& f : faults) {
        SCOPED_TRACE(f.what);
        std::string out;
        const int rc = testsupport::runCommand(
            "strace -f -qq -o /dev/null -P " + file + " " + f.inject + " " + command("drain"), out);
        EXPECT_EQ(out.find("incomplete"), std::string::npos) << out;
        EXPECT_EQ(count("traceop where Operation = 'Reader Error'"), 0) << out;
        if (f.exit != 0) {
            EXPECT_EQ(rc, f.exit) << out;
            EXPECT_NE(out.find("Input/output error"), std::string::npos) << out;
            EXPECT_EQ(count("airfileseqsn"), 0);
        } else {
            // Read again in the same run once it is back, and posted once.
            EXPECT_EQ(rc, 0) << out;
            EXPECT_NE(out.find("cannot read " + file + ": no such file; nothing is consumed"), std::string::npos)
                << out;
            EXPECT_EQ(count("airfileseqsn where airfileid = 1"), 1) << out;
            EXPECT_EQ(count("foreigntrans"), 1) << out;
        }
    }
    std::string out;
    EXPECT_EQ(testsupport::runCommand(command("drain"), out), 0) << out;
    EXPECT_EQ(count("airfileseqsn where airfileid = 1"), 1);
    EXPECT_EQ(count("foreigntrans"), 1);
}

// A sub-agent's copy that cannot be written never goes unseen: the read posts, the failure is
// logged with the file, the folder, the user and the reason, status shows it, check names the
// folder, and the copy is made once the folder is mended, without a second posting.
TEST_F(CrashTest, ASubAgentCopyThatFailsIsToldShownAndMadeOnceTheFolderIsMended) {
    start("settle_seconds = 0\noutage_wait = 2\n");
    for (const auto& dir : {air.path(), profile.path(), runtime.path()}) ::chmod(dir.c_str(), 0777);
    ::chown((profile.path() / "reader.conf").c_str(), 65534, 65534);
    testsupport::TempDir agent("vtagent"), state("vtstate");
    ::chmod(agent.path().c_str(), 0755);  // root's: nobody may not write there
    ::chmod(state.path().c_str(), 0777);
    database->sql("INSERT INTO subagent (userid, usersign, rizft, agentpath) VALUES ('X', 'AH', '100236', '" +
                  agent.path().string() + "')");
    drop(1, "sale_one_pax_intl.AIR");
    const std::string asNobody =
        "env STATE_DIRECTORY=" + state.path().string() + " setpriv --reuid=65534 --regid=65534 --clear-groups ";
    const auto copy = agent.path() / "AIR0001.AIR";

    std::string out;
    EXPECT_EQ(testsupport::runCommand(asNobody + command("drain"), out), 0) << out;
    EXPECT_NE(
        out.find("the copy of AIR0001.AIR for sub-agent AH into " + agent.path().string() + " failed: cannot write"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("Permission denied for user nobody (uid 65534)"), std::string::npos) << out;
    EXPECT_EQ(occurrences(out, "the copy of"), 1) << out;
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(count("foreigntrans where docno = '1234567890'"), 1);

    EXPECT_EQ(testsupport::runCommand("env STATE_DIRECTORY=" + state.path().string() + " " + command("status"), out), 0)
        << out;
    EXPECT_NE(out.find("1 copy not made"), std::string::npos) << out;
    EXPECT_NE(out.find("AIR0001.AIR into " + agent.path().string()), std::string::npos) << out;

    EXPECT_EQ(testsupport::runCommand(asNobody + command("check"), out), 1) << out;
    EXPECT_NE(out.find("sub-agent AH's folder " + agent.path().string() + ": cannot be written: Permission denied"),
              std::string::npos)
        << out;

    ::chmod(agent.path().c_str(), 0777);
    EXPECT_EQ(testsupport::runCommand(asNobody + command("drain"), out), 0) << out;
    EXPECT_NE(out.find("the copy of AIR0001.AIR for sub-agent AH into " + agent.path().string() + " went through"),
              std::string::npos)
        << out;
    ASSERT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(std::filesystem::file_size(copy), std::filesystem::file_size(air.path() / "AIR0001.AIR"));
    EXPECT_EQ(count("foreigntrans where docno = '1234567890'"), 1);
    EXPECT_EQ(
        testsupport::runCommand("env STATE_DIRECTORY=" + state.path().string() + " " + command("status --json"), out),
        0)
        << out;
    EXPECT_NE(out.find("\"sub_agent_copies_failing\": []"), std::string::npos) << out;
}

// The service's sandbox is not the shell's: check reads the installed unit and its drop-ins and
// names a sub-agent folder the service could not write, with the lines that open it.
TEST_F(CrashTest, CheckNamesASubAgentFolderTheServicesSandboxKeepsClosed) {
    start();
    // Outside /tmp and /home, which the unit's PrivateTmp and ProtectHome already speak for.
    struct Folder {
        std::filesystem::path p = "/srv/varnok-test-agent-" + std::to_string(::getpid());
        Folder() {
            std::filesystem::create_directories(p);
            ::chmod(p.c_str(), 0777);  // whichever user the machine's service runs as may write
        }
        ~Folder() { std::filesystem::remove_all(p); }
        const std::filesystem::path& path() const { return p; }
    } agent;
    testsupport::TempDir unitRoot("vtunit");
    database->sql("INSERT INTO subagent (userid, usersign, rizft, agentpath) VALUES ('X', 'AH', '100236', '" +
                  agent.path().string() + "')");
    const auto units = unitRoot.path() / "lib/systemd/system";
    std::filesystem::create_directories(units);
    std::filesystem::copy_file(std::filesystem::path(VARNOK_SOURCE_DIR) / "packaging/varnok-reader.service",
                               units / "varnok-reader.service");
    const std::string check = "env VARNOK_UNIT_ROOT=" + unitRoot.path().string() + " " + command("check");
    std::string out;
    EXPECT_EQ(testsupport::runCommand(check, out), 1) << out;
    EXPECT_NE(out.find("sub-agent AH's folder " + agent.path().string() +
                       ": the service's sandbox keeps it from writing into " + agent.path().string()),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("ReadWritePaths=" + agent.path().string()), std::string::npos) << out;

    // As "systemctl edit varnok-reader" writes it.
    const auto dropIns = unitRoot.path() / "etc/systemd/system/varnok-reader.service.d";
    std::filesystem::create_directories(dropIns);
    std::ofstream(dropIns / "override.conf") << "[Service]\nReadWritePaths=" << agent.path().string() << "\n";
    EXPECT_EQ(testsupport::runCommand(check, out), 0) << out;
    EXPECT_NE(out.find("sub-agent AH:"), std::string::npos) << out;
}

// files_per_tick 0 reads a backlog in one cycle: what it read before an outage counts, and
// outage_wait is the time spent waiting, not reading.
TEST_F(CrashTest, DrainCountsWhatItReadBeforeAnOutage) {
    start("settle_seconds = 0\nfiles_per_tick = 0\noutage_wait = 1\n");
    drop(1, "sale_one_pax_intl.AIR");
    drop(2, "sale_family_domestic.AIR");
    drop(3, "sale_two_pax_three_segments.AIR");
    conn.execute(
        "CREATE TRIGGER inject BEFORE INSERT ON foreigntrans FOR EACH ROW BEGIN IF NEW.docno = '2350000101' THEN "
        "SIGNAL SQLSTATE 'HY000' SET MYSQL_ERRNO = 1205, MESSAGE_TEXT = 'injected lock wait'; END IF; END");
    std::string out;
    EXPECT_EQ(testsupport::runCommand(command("drain"), out), 1) << out;
    EXPECT_NE(out.find("drain: 2 file(s) read, 4 ticket(s) posted, 1 failed"), std::string::npos) << out;
    EXPECT_NE(out.find("gave up after waiting"), std::string::npos) << out;
    EXPECT_EQ(count("airfileseqsn"), 2);
}

// The daemon reading a backlog in one cycle writes each file's line as its read ends: a kill
// in the middle leaves a line for every file it read.
TEST_F(CrashTest, EachFileIsLoggedAsItsReadEndsNotAtTheEndOfTheCycle) {
    start("settle_seconds = 0\nfiles_per_tick = 0\n");
    drop(1, "batch_et.AIR");
    drop(2, "batch_bt.AIR");
    drop(3, "sale_one_pax_intl.AIR");
    drop(4, "sale_family_domestic.AIR");
    conn.execute(kSlowSecondTicket);
    ChildProcess daemon(command("--headless"));
    ASSERT_TRUE(waitFor([&] { return count("foreigntrans where docno = '2000000001'") == 1; })) << daemon.text();
    std::this_thread::sleep_for(milliseconds(300));
    daemon.signal(SIGKILL);
    ASSERT_TRUE(daemon.wait(seconds(5)));
    const std::string out = daemon.text();
    for (int file = 1; file <= 3; ++file) {
        EXPECT_NE(out.find("file " + std::to_string(file) + " ("), std::string::npos) << file << "\n" << out;
    }
}

// A run started right after the previous one was killed finds the dead one's lease, held by a
// connection the server is still closing: it waits for it instead of giving up, and the file
// keeps its travel-request number.
TEST_F(CrashTest, ARunStartedRightAfterAKillWaitsForTheDeadReadersLock) {
    {
        const auto reader = caughtInTheSecondTicket("drain");
        reader->signal(SIGKILL);
        ASSERT_TRUE(reader->wait(seconds(5)));
    }
    conn.execute("DROP TRIGGER slow");
    std::string out;
    EXPECT_EQ(testsupport::runCommand(command("drain"), out), 0) << out;
    EXPECT_EQ(out.find("another reader holds this database"), std::string::npos) << out;
    wholeFamily().expectAllPostedOnce();
    expectSequence(1);
    // The tickets posted after the kill carry the number the first one was posted with.
    EXPECT_EQ(count("(select distinct tr from foreigntrans) d"), 1) << "the booking has two travel requests";
    EXPECT_EQ(count("(select distinct trno from trlist) d"), 1);
}

// A commit whose answer is lost on the way (the server has committed, the reader never hears
// it) is a read cut off like any other: the file is read again, finds what that commit wrote
// registered and posts the rest. No ticket is registered or traced twice, no serial number is
// drawn for nothing, and the booking keeps its one travel-request number.
TEST_F(CrashTest, ACommitWhoseAnswerIsLostIsReadAgainWithoutDoublesOrWaste) {
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("the answer to the commit of ticket " + std::to_string(n) + " lost");
        testsupport::CommitCutter cutter(testsupport::TestDatabase::host(), testsupport::TestDatabase::port());
        databasePort = cutter.port();
        start();
        drop(1, "sale_family_domestic.AIR");
        cutter.cutAfterCommit(n);
        const auto cut = engine->automaticReader().readNext();
        EXPECT_EQ(cut.result, reading::ReadOutcome::Result::Outage) << app::describe(cut);
        EXPECT_EQ(cutter.commits(), n);
        for (int again = 0; again < 3; ++again) {
            const auto read = engine->automaticReader().readNext();
            if (read.result == reading::ReadOutcome::Result::NoFile) break;
            EXPECT_EQ(read.result, reading::ReadOutcome::Result::Read) << app::describe(read);
        }
        wholeFamily().expectAllPostedOnce();
        EXPECT_EQ(count("airfilestkt where fileno = '1'"), 3);
        EXPECT_EQ(count("traceop where Operation = 'ReaderNW'"), 3);
        EXPECT_EQ(row("select lastusn from genusn")->integer("lastusn"), 3) << "serial numbers drawn for nothing";
        EXPECT_EQ(count("(select distinct tr from foreigntrans) d"), 1) << "the booking has two travel requests";
        EXPECT_EQ(count("(select distinct trno from trlist) d"), 1);
        EXPECT_EQ(count("airfileseqsn"), 1);
    }
}

// A reader that stops answering (a machine frozen, its network gone) keeps its connection open:
// its lease holds the database until it expires, never longer and never less, whichever kind
// of reader holds it and whichever takes it. Woken again, it takes the lease back once the
// other is done and reads on, with nothing doubled.
TEST_F(CrashTest, AFrozenReadersLeaseIsTakenOverOnceItExpiresAndNeverBefore) {
    struct Case {
        const char* holder;  // the frozen one
        const char* taker;
        const char* holderKind;
    };
    for (const Case& c : {Case{"", " --mode foreign", "automatic"}, Case{" --mode foreign", "", "foreign"}}) {
        SCOPED_TRACE(std::string("the ") + c.holderKind + " reader frozen");
        start("settle_seconds = 0\nautomatic_mode = \"A1\"\nforeign_mode = \"F7\"\nlease_seconds = 4\n");
        conn.execute("DELETE FROM airfileseqsn");
        conn.execute(std::string("DELETE FROM ") + reading::kLeaseTable);
        for (const auto& f : std::filesystem::directory_iterator(air.path())) std::filesystem::remove(f.path());
        ChildProcess holder(command("--headless" + std::string(c.holder)));
        ASSERT_TRUE(waitFor([&] {
            return count(std::string(reading::kLeaseTable) + " where kind = '" + c.holderKind + "'") == 1;
        })) << holder.text();
        holder.signal(SIGSTOP);
        const auto expires = std::chrono::steady_clock::now() + seconds(4);

        // Before the expiry: refused at once, naming the holder.
        db::Connection other("another machine", database->settings());
        reading::ReaderLock taker(other);
        taker.waitSeconds = 0;
        const auto who = taker.ensure("automatic");
        ASSERT_TRUE(who.has_value());
        EXPECT_NE(who->find(std::string("the ") + c.holderKind + " reader"), std::string::npos) << *who;
        ASSERT_LT(std::chrono::steady_clock::now(), expires) << "the check came too late to mean anything";

        // After it: the other kind reads from another machine.
        std::this_thread::sleep_until(expires + milliseconds(500));
        drop(1, "sale_one_pax_intl.AIR");
        testsupport::TempDir elsewhere;
        std::string out;
        const int status = testsupport::runCommand("env XDG_RUNTIME_DIR=" + elsewhere.path().string() + " " + kBin +
                                                       " once" + c.taker + " --profile-dir " + profile.path().string(),
                                                   out);
        EXPECT_NE(status, 1) << out;
        EXPECT_EQ(out.find("another reader holds this database"), std::string::npos) << out;

        // Woken, the first reader writes nothing under a lease it lost, takes it back once it is
        // free again and reads what comes, each file once.
        holder.signal(SIGCONT);
        if (std::string(c.holderKind) == "automatic") {
            drop(2, "sale_family_domestic.AIR");
            EXPECT_TRUE(waitFor([&] { return count("airfileseqsn") == 2; })) << holder.text();
            EXPECT_EQ(count("airfileseqsn where airfileid = 1"), 1);
        } else {
            EXPECT_TRUE(waitFor([&] {
                return count(std::string(reading::kLeaseTable) + " where kind = 'foreign' and renewals > 0") == 1;
            })) << holder.text();
        }
        EXPECT_EQ(count("(select seqsn from foreigntrans group by seqsn having count(*) > 1) d"), 0);
        EXPECT_EQ(count("(select docno from foreigntrans group by docno, status having count(*) > 1) d"), 0);
        holder.signal(SIGTERM);
        EXPECT_TRUE(holder.wait(seconds(10)));
    }
}

// A holder frozen inside a ticket on one server (a workstation that lost its power) keeps that
// ticket's rows locked while its connection stands. Once its lease has expired, the reader that
// takes the lease ends that connection, and posts the ticket itself at once instead of waiting on
// the rows until the server lets the dead connection go.
TEST_F(CrashTest, AHolderFrozenInsideATicketIsEndedByItsTakerWhichPostsTheTicket) {
    start("settle_seconds = 0\nautomatic_mode = \"A1\"\nforeign_mode = \"F7\"\nlease_seconds = 4\n");
    const auto holder = caughtInTheSecondTicket("--headless");
    holder->signal(SIGSTOP);
    // The trigger stays until the end: dropping it would wait on the frozen holder's open
    // transaction, as any change to a table it wrote does.
    const auto holderConnection =
        row(std::string("select connection_id from ") + reading::kLeaseTable)->text("connection_id");
    ASSERT_TRUE(waitFor([&] {
        return count(std::string(reading::kLeaseTable) + " where expires_at < NOW(3) - INTERVAL 0.3 SECOND") == 1;
    }));

    // The taker is another machine's reader: its own single-instance lock.
    testsupport::TempDir elsewhere;
    std::string out;
    EXPECT_EQ(testsupport::runCommand("env XDG_RUNTIME_DIR=" + elsewhere.path().string() + " " + kBin +
                                          " once --profile-dir " + profile.path().string(),
                                      out),
              0)
        << out;
    EXPECT_NE(out.find("ended connection " + holderConnection), std::string::npos) << out;
    EXPECT_EQ(count("information_schema.PROCESSLIST where ID = " + holderConnection), 0);
    EXPECT_EQ(count("foreigntrans where docno = '2000000002'"), 1);
    EXPECT_EQ(count("airfileseqsn where airfileid = 1"), 1);

    // Woken, the frozen reader finds its connection gone and its ticket rolled back, and posts
    // nothing twice.
    holder->signal(SIGCONT);
    std::this_thread::sleep_for(seconds(1));
    holder->signal(SIGTERM);
    EXPECT_TRUE(holder->wait(seconds(10)));
    conn.execute("DROP TRIGGER slow");
    wholeFamily().expectAllPostedOnce();
    expectSequence(1);
}
