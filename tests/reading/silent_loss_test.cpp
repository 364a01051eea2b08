// Tickets that used to go missing without a word, and faults that are not the file's own
// booked as if they were: the 9999 wrap, a ticket count that disagrees with the file, the two
// kinds of reader one after the other, a missing grant, outages in a one-cycle backlog, the
// lock after a reconnect, links in the folders, and texts and sizes the record should not have.
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "nothing_lost.hpp"

using namespace varnok;
using Result = reading::ReadOutcome::Result;
using testsupport::BooksCheck;
using testsupport::fixtureText;
using testsupport::kFamily;
using testsupport::ReaderTest;

namespace {

// The log lines written while it lives.
class LogLines {
public:
    LogLines() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(200)) {
        spdlog::default_logger()->sinks().push_back(sink_);
    }
    ~LogLines() {
        auto& sinks = spdlog::default_logger()->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    std::string text() const {
        std::string all;
        for (const auto& line : sink_->last_formatted()) all += line;
        return all;
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

constexpr const char* kLockWait = "SIGNAL SQLSTATE 'HY000' SET MYSQL_ERRNO = 1205, MESSAGE_TEXT = 'injected lock wait'";

}  // namespace

// File 0000 comes after 9999, whenever the reservation system writes it; until its number is
// consumed the table keeps where the reader stands, also through a fault at that very moment.
TEST_F(ReaderTest, TheWrapWaitsForFile0000AndLosesNothingOnTheWay) {
    conn.execute("INSERT INTO airfileseqsn (xdate, airfileid) VALUES ('2026-12-12', 9998), ('2026-12-12', 9999)");
    drop(1, "sale_one_pax_intl.AIR");  // the file after it is there first
    for (int look = 0; look < 2; ++look) {
        const auto r = engine->automaticReader().readNext();
        EXPECT_EQ(r.result, Result::NoFile) << app::describe(r);
        EXPECT_EQ(r.fileNumber, 0);
        EXPECT_EQ(count("airfileseqsn"), 2) << "the table was emptied before file 0000 was read";
    }

    drop(0, "sale_family_domestic.AIR");
    // The fault hits as the file's last ticket consumes the number: nothing of that
    // transaction stays, the emptying included.
    conn.execute(std::string("CREATE TRIGGER inject BEFORE INSERT ON airfileseqsn FOR EACH ROW ") + kLockWait);
    auto r = engine->automaticReader().readNext();
    EXPECT_EQ(r.result, Result::Outage) << app::describe(r);
    EXPECT_EQ(count("airfileseqsn where airfileid = 9999"), 1);
    EXPECT_EQ(count("airfileseqsn"), 2);
    conn.execute("DROP TRIGGER inject");

    r = engine->automaticReader().readNext();
    EXPECT_EQ(r.result, Result::Read) << app::describe(r);
    EXPECT_EQ(r.fileNumber, 0);
    EXPECT_EQ(r.ticketsSkipped, 2) << "the two tickets committed before the fault are in the books";
    EXPECT_EQ(count("airfileseqsn"), 1);
    EXPECT_EQ(count("airfileseqsn where airfileid = 0"), 1);
    BooksCheck(conn, kFamily, 1).expectAllPostedOnce();

    r = engine->automaticReader().readNext();
    EXPECT_EQ(r.result, Result::Read) << app::describe(r);
    EXPECT_EQ(r.fileNumber, 1);
    EXPECT_EQ(count("traceop where Operation = 'Reader Error'"), 0);
}

// Whatever a file's count or passenger lines say, either every ticket is read or the file is
// recorded with both numbers: never a ticket dropped, never a name moved onto another ticket.
TEST_F(ReaderTest, ATicketCountOrPassengerLinesThatDisagreeRecordTheFileAndPostNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"sale_count_short.AIR", "ticket count: line 4 says 01, the file holds 3 ticket(s)"},
        {"sale_passenger_without_ticket.AIR",
         "passenger without a ticket: the file holds 3 passenger line(s) (I-) and 2 ticket line(s) (T-)"},
        {"sale_ticket_without_passenger.AIR",
         "ticket without a passenger: the file holds 2 passenger line(s) (I-) and 3 ticket line(s) (T-)"},
        {"sale_rf_status.AIR", "unknown status word 'TKTT'"},
    };
    for (const auto& [fixture, reason] : cases) {
        SCOPED_TRACE(fixture);
        start();
        drop(1, fixture);
        const auto r = readOnce();
        EXPECT_EQ(r.result, Result::Failed) << app::describe(r);
        EXPECT_NE(r.error.find(reason), std::string::npos) << r.error;
        EXPECT_EQ(count("foreigntrans"), 0);
        EXPECT_EQ(count("airfilestkt"), 0);
        EXPECT_EQ(count("airfileseqsn where airfileid = 1"), 1);
        EXPECT_EQ(count("traceop where Operation = 'Reader Error'"), 1);
    }
    // A void's count means nothing: a void of a two-ticket booking posts its first ticket.
    start();
    drop(1, "void_two_tickets.AIR");
    EXPECT_EQ(readOnce().result, Result::Read);
}

// The mode box switches readers one after the other: each registers and traces every ticket,
// the postings' own checks keep the books single, and a reader's recovery skips only what it
// registered itself.
TEST_F(ReaderTest, TheForeignReaderAfterTheAutomaticOneCountsOnlyItsOwnRegistrations) {
    drop(1, "sale_family_domestic.AIR");
    ASSERT_EQ(engine->automaticReader().readNext().result, Result::Read);
    ASSERT_EQ(count("airfilestkt where fileno = '1'"), 3);
    const BooksCheck books(conn, kFamily);

    // The foreign reader is cut off after its first ticket.
    conn.execute(std::string("CREATE TRIGGER inject BEFORE INSERT ON airfilestkt FOR EACH ROW BEGIN IF (SELECT "
                             "COUNT(*) FROM airfilestkt) >= 4 THEN ") +
                 kLockWait + "; END IF; END");
    auto r = engine->foreignReader().readNext();
    EXPECT_EQ(r.result, Result::Outage) << app::describe(r);
    conn.execute("DROP TRIGGER inject");
    EXPECT_EQ(count("airfileseqforetrans"), 0);

    // Read again by a fresh process: one ticket is its own and skipped, the automatic
    // reader's three are not.
    engine = std::make_unique<app::Engine>(channel, clock);
    ASSERT_TRUE(engine->startup(profile.path()).settingsLoaded);
    r = engine->foreignReader().readNext();
    EXPECT_EQ(r.result, Result::Read) << app::describe(r);
    EXPECT_EQ(r.ticketsSkipped, 1);
    EXPECT_EQ(count("airfilestkt where fileno = '1'"), 6);
    EXPECT_EQ(count("traceop where Operation = 'ReaderNW' and PC = 'ForeignTrans Reader'"), 3);
    EXPECT_EQ(count("traceop where Operation = 'ReaderNW' and PC = ''"), 3);
    EXPECT_EQ(count("airfileseqforetrans where airfileid = 1"), 1);
    books.expectEachTicketWholeOrAbsent();
    EXPECT_EQ(count("foreigntrans"), 3) << "a ticket was posted twice";
}

// A grant taken away is for an administrator to mend: nothing is consumed, the file waits.
TEST_F(ReaderTest, AMissingGrantIsAnOutageNotAFaultOfTheFile) {
    const std::string db = database->name();
    // Every table granted but one: INSERT on trlist, which each sale's travel request needs.
    // Names of databases and tables cannot be bound; these are the test's own, from the server.
    std::string grants =
        "DROP USER IF EXISTS 'vkgrant'@'%'; CREATE USER 'vkgrant'@'%';"
        "GRANT LOCK TABLES, EXECUTE ON `" +
        db + "`.* TO 'vkgrant'@'%';";
    db::Query tables(conn, "select table_name as name from information_schema.tables where table_schema = :db");
    tables.setText("db", db);
    for (const auto& t : tables.openAll()) {
        grants += "GRANT ALL ON `" + db + "`.`" + t.text("name") + "` TO 'vkgrant'@'%';";
    }
    database->sql(grants + "REVOKE INSERT ON `" + db + "`.trlist FROM 'vkgrant'@'%';");
    profile.write("VKS.txt", "X\n\n" + testsupport::TestDatabase::host() + "\n" + db + "\nvkgrant\n");
    engine = std::make_unique<app::Engine>(channel, clock);
    ASSERT_TRUE(engine->startup(profile.path()).settingsLoaded);
    cycle = std::make_unique<app::PollingCycle>(*engine);

    drop(1, "sale_family_domestic.AIR");
    const auto r = engine->automaticReader().readNext();
    EXPECT_EQ(r.result, Result::Outage) << app::describe(r);
    EXPECT_NE(r.error.find("INSERT command denied"), std::string::npos) << r.error;
    EXPECT_EQ(count("airfileseqsn"), 0);
    EXPECT_EQ(count("traceop where Operation = 'Reader Error'"), 0);
    EXPECT_EQ(count("foreigntrans"), 0);

    database->sql("GRANT INSERT ON `" + db + "`.trlist TO 'vkgrant'@'%';");
    EXPECT_EQ(engine->automaticReader().readNext().result, Result::Read);
    BooksCheck(conn, kFamily, 1).expectAllPostedOnce();
    database->sql("DROP USER 'vkgrant'@'%';");
}

// files_per_tick 0: an outage after some files were read starts afresh, and the line that
// says the database is back names the file that was cut off.
TEST_F(ReaderTest, AnOutageInAOneCycleBacklogStartsItsBackOffAfresh) {
    start("settle_seconds = 0\nfiles_per_tick = 0\n");
    drop(1, "sale_one_pax_intl.AIR");
    drop(2, "sale_family_domestic.AIR");
    drop(3, "sale_two_pax_three_segments.AIR");
    // A trigger takes no parameters; the ticket numbers are the test's own constants.
    const auto failAt = [&](const std::string& docno) {
        conn.execute("DROP TRIGGER IF EXISTS inject");
        conn.execute("CREATE TRIGGER inject BEFORE INSERT ON foreigntrans FOR EACH ROW BEGIN IF NEW.docno = '" + docno +
                     "' THEN " + kLockWait + "; END IF; END");
    };
    failAt("2000000001");
    auto t = tick();
    ASSERT_EQ(t.reads.size(), 2U);
    EXPECT_EQ(t.reads[0].result, Result::Read);
    EXPECT_EQ(t.reads[1].result, Result::Outage);
    ASSERT_TRUE(cycle->outage());

    // The third file's first ticket fails next.
    failAt("2350000101");
    LogLines log;
    std::this_thread::sleep_until(cycle->outage()->retryAt);
    t = tick();
    ASSERT_EQ(t.reads.size(), 2U);
    EXPECT_EQ(t.reads[0].result, Result::Read) << app::describe(t.reads[0]);
    EXPECT_EQ(t.reads[0].fileNumber, 2);
    EXPECT_EQ(t.reads[1].result, Result::Outage);
    ASSERT_TRUE(cycle->outage());
    EXPECT_EQ(cycle->outage()->backoff, app::PollingCycle::kFirstRetry) << "the back-off went on doubling";
    EXPECT_EQ(cycle->outage()->fileNumber, 3);
    EXPECT_NE(log.text().find("database available again after"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("file 2 read again"), std::string::npos) << log.text();
}

// A reconnect in the middle of a read drops the server's lock with the old connection: no
// write goes through before it is taken again, and another reader that took it meanwhile
// keeps it.
TEST_F(ReaderTest, AfterAReconnectNothingIsWrittenBeforeTheLockIsTakenAgain) {
    drop(1, "batch_et.AIR");
    ASSERT_EQ(engine->automaticReader().readNext().result, Result::Read);
    const auto id = db::Query(engine->MyConnection1(), "select CONNECTION_ID() as id").open()->text("id");
    conn.execute("KILL " + id);

    // Another reader takes the lease, whose holder's connection the server has let go.
    auto other = std::make_unique<db::Connection>("other reader", database->settings());
    auto otherLease = std::make_unique<reading::ReaderLock>(*other);
    // The kill is the server's to finish: the killed connection may still be listed a moment.
    ASSERT_FALSE(otherLease->ensure("foreign"));

    // A write outside a transaction is sent again on a new connection by the fail-over.
    db::Query write(engine->MyConnection1(), "insert into trace (xdate, xtime) values ('2026-12-13', '09:00:00')");
    try {
        write.execute();
        ADD_FAILURE() << "the write went through without the lock";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.infrastructure()) << e.what();
    }
    EXPECT_EQ(count("trace"), 0);

    drop(2, "batch_et.AIR");
    const auto r = engine->automaticReader().readNext();
    EXPECT_TRUE(r.result == Result::Refused || r.result == Result::Outage) << app::describe(r);
    EXPECT_EQ(count("airfileseqsn"), 1);

    otherLease.reset();  // a clean stop gives it up
    EXPECT_EQ(engine->automaticReader().readNext().result, Result::Read);
    EXPECT_EQ(count("airfileseqsn"), 2);
}

// A link planted in a folder the reader reads from or writes into is followed nowhere.
TEST_F(ReaderTest, SymbolicLinksAreNeitherReadNorWrittenThrough) {
    testsupport::TempDir agent("vtagent");
    testsupport::TempDir elsewhere("vtvictim");
    const auto victim = elsewhere.write("victim.txt", "keep me");
    database->sql("INSERT INTO subagent (userid, usersign, rizft, agentpath) VALUES ('X', 'AH', '100236', '" +
                  agent.path().string() + "/');");
    std::filesystem::create_symlink(victim, agent.path() / "AIR0001.AIR");
    drop(1, "sale_family_domestic.AIR");
    EXPECT_EQ(readOnce().result, Result::Read);
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "keep me");
    // Without a link the agent gets its copy.
    drop(2, "sale_one_pax_intl.AIR");
    EXPECT_EQ(readOnce().result, Result::Read);
    EXPECT_TRUE(std::filesystem::is_regular_file(agent.path() / "AIR0002.AIR"));

    // An AIR file that is a link is no plain file: recorded, never read through.
    std::filesystem::create_symlink(victim, air.path() / "AIR0003.AIR");
    const auto r = readOnce();
    EXPECT_EQ(r.result, Result::Failed) << app::describe(r);
    EXPECT_NE(r.error.find("not a plain file"), std::string::npos) << r.error;
}

// What the record should never hold: a control character in an amount is shown, not cut at;
// a file far larger than any record is flagged without being read whole; a file without its
// end line is flagged once it is old enough, whatever the settle time.
TEST_F(ReaderTest, ControlCharactersOversizedFilesAndOldFilesWithoutEndLineAreRecorded) {
    std::string nul = fixtureText("error_bad_fare.AIR");
    nul.replace(nul.find("12.5x"), 5, std::string("12\0.5", 5));
    air.write("AIR0001.AIR", nul);
    auto r = readOnce();
    EXPECT_EQ(r.result, Result::Failed);
    EXPECT_NE(r.error.find("'12\\x00.5' is not a valid amount"), std::string::npos) << r.error;
    EXPECT_EQ(count("traceop where Operation = 'Reader Error' and more1 like 'AirFare: %x00%'"), 1);

    std::string big = fixtureText("sale_one_pax_intl.AIR");
    big.insert(big.find("ENDX"), std::string(1100 * 1024, ' ') + "\r\n");
    air.write("AIR0002.AIR", big);
    r = readOnce();
    EXPECT_EQ(r.result, Result::Failed);
    EXPECT_NE(r.error.find("more than the 1024 KB"), std::string::npos) << r.error;

    for (const char* settle : {"0", "2"}) {
        SCOPED_TRACE(std::string("settle_seconds = ") + settle);
        start(std::string("settle_seconds = ") + settle + "\nincomplete_after = 600\n");
        std::string open = fixtureText("sale_one_pax_intl.AIR");
        open.erase(open.find("ENDX"));
        const auto file = air.write("AIR0001.AIR", open);
        const timeval anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ::utimes(file.c_str(), anHourAgo);
        r = readOnce();
        EXPECT_EQ(r.result, Result::Failed) << app::describe(r);
        EXPECT_NE(r.error.find("incomplete file: no end line"), std::string::npos) << r.error;
    }
}

// An AIR folder that went away is told (naming who cannot read it, when that is why), and its
// return is told once, as the database's is.
TEST_F(ReaderTest, TheAirFoldersReturnIsToldOnce) {
    LogLines log;
    const auto gone = air.path() / "gone";
    engine->state().settings.GenAirFilePath = gone.string() + "/";
    EXPECT_EQ(readOnce().result, Result::NoFile);
    EXPECT_NE(log.text().find("the AIR folder " + gone.string() + "/ does not exist"), std::string::npos) << log.text();
    std::filesystem::create_directory(gone);
    drop(1, "batch_et.AIR");
    std::filesystem::rename(air.path() / "AIR0001.AIR", gone / "AIR0001.AIR");
    for (int look = 0; look < 2; ++look) readOnce();
    const std::string back = "the AIR folder " + gone.string() + "/ can be read again; reading goes on";
    const std::string text = log.text();
    ASSERT_NE(text.find(back), std::string::npos) << text;
    EXPECT_EQ(text.find(back), text.rfind(back)) << "told more than once: " << text;
}
