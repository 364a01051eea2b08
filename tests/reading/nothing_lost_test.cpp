// Whatever fails, each file number ends either with all its tickets in the books or with a
// "Reader Error" row, never consumed with nothing, never half-posted, never posted twice.
// Faults are injected by triggers on the real server.
#include "nothing_lost.hpp"

#include <sys/stat.h>

#include <fstream>
#include <thread>

using namespace varnok;
using Result = reading::ReadOutcome::Result;
using testsupport::BooksCheck;
using testsupport::fixtureText;
using testsupport::kFamily;
using testsupport::ReaderTest;

// A fault at each statement a read writes: a fault of the data (as a failing constraint
// gives) records the file; a lock wait that times out consumes nothing and the same file is
// read again once it passes.
TEST_F(ReaderTest, AFaultAtEveryStatementOfAReadEndsInOneRecordedOutcome) {
    // What a clean read of the file writes, ticket by ticket.
    drop(1, "sale_family_domestic.AIR");
    ASSERT_EQ(engine->automaticReader().readNext().result, Result::Read);
    const BooksCheck books(conn, kFamily);

    for (const char* table : {"airfilestkt", "traceop", "foreigntrans", "foretax", "foredetails", "vendorstatment",
                              "agentmove", "cashier", "trlist", "trsn", "airfileseqsn"}) {
        for (const bool infrastructure : {false, true}) {
            SCOPED_TRACE(std::string(table) + (infrastructure ? ", lock wait timeout" : ", data fault"));
            start();
            drop(1, "sale_family_domestic.AIR");
            // The second ticket's rows fail, so the first is in the books when the fault hits;
            // tables written once per file fail at once.
            const std::string signal =
                infrastructure ? "SIGNAL SQLSTATE 'HY000' SET MYSQL_ERRNO = 1205, MESSAGE_TEXT = 'injected lock wait'"
                               : "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected fault'";
            // A table name cannot be a parameter; it comes from the list above.
            conn.execute(std::string("CREATE TRIGGER inject BEFORE INSERT ON ") + table +
                         " FOR EACH ROW BEGIN IF (SELECT COUNT(*) FROM foreigntrans) >= 1 OR '" + table +
                         "' IN ('airfileseqsn', 'trsn', 'trlist') THEN " + signal + "; END IF; END;");
            const auto first = engine->automaticReader().readNext();
            books.expectEachTicketWholeOrAbsent();
            const bool recorded = first.result == Result::Failed;
            EXPECT_EQ(count("airfileseqsn"), recorded ? 1 : 0) << app::describe(first);
            EXPECT_EQ(count("traceop where Operation = 'Reader Error'"), recorded ? 1 : 0);
            if (infrastructure || std::string(table) == "airfileseqsn") {
                // Nothing could be recorded: the read waits for the fault to pass.
                EXPECT_EQ(first.result, Result::Outage) << app::describe(first);
            } else {
                EXPECT_EQ(first.result, Result::Failed) << app::describe(first);
            }
            conn.execute("DROP TRIGGER inject");
            const auto again = engine->automaticReader().readNext();
            if (recorded) {
                // The file is done with; the sequence has moved on.
                EXPECT_EQ(again.fileNumber, 2);
                continue;
            }
            EXPECT_EQ(again.result, Result::Read) << app::describe(again);
            EXPECT_EQ(again.fileNumber, 1);
            books.expectAllPostedOnce();
            EXPECT_EQ(count("airfileseqsn where airfileid = 1"), 1);
            EXPECT_EQ(count("airfilestkt where fileno = '1'"), 3);
        }
    }
}

TEST_F(ReaderTest, SerialNumbersAreNeverHandedOutTwice) {
    drop(1, "sale_one_pax_intl.AIR");
    drop(2, "sale_family_domestic.AIR");
    // The second posting of the sales file fails after drawing its serial number.
    conn.execute(
        "CREATE TRIGGER inject BEFORE INSERT ON vendorstatment FOR EACH ROW BEGIN "
        "IF NEW.docno = '2000000002' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF; END;");
    EXPECT_EQ(readOnce().result, Result::Read);
    EXPECT_EQ(readOnce().result, Result::Failed);
    conn.execute("DROP TRIGGER inject");
    drop(3, "sale_two_pax_three_segments.AIR");
    EXPECT_EQ(readOnce().result, Result::Read);
    EXPECT_EQ(count("(select seqsn from foreigntrans group by seqsn having count(*) > 1) d"), 0);
    EXPECT_EQ(count("traceop e join foreigntrans f on f.seqsn = e.seqsn where e.Operation = 'Reader Error'"), 0);
    // The serial the failed posting handed back is its record's, as if it had been drawn for it.
    EXPECT_EQ(row("select seqsn from traceop where Operation = 'Reader Error'")->integer("seqsn"),
              row("select seqsn from foreigntrans where docno = '2000000001'")->integer("seqsn") + 1);
}

// Idle timeouts and server restarts close both connections; the next read opens them again
// instead of failing on its first statement.
TEST_F(ReaderTest, BothConnectionsComeBackAfterTheServerClosedThem) {
    drop(1, "batch_et.AIR");
    EXPECT_EQ(readOnce().result, Result::Read);
    for (db::Connection* c : {&engine->MyConnection1(), &engine->MyConnection2()}) {
        const auto id = db::Query(*c, "select connection_id() as id").open()->text("id");
        db::Query(conn, "KILL " + id).execute();
    }
    drop(2, "sale_one_pax_intl.AIR");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // idle, as before a timeout
    const auto read = readOnce();
    EXPECT_EQ(read.result, Result::Read) << app::describe(read);
    EXPECT_EQ(read.ticketsPosted, 1);
    EXPECT_FALSE(cycle->outage());

    // Closed by the server just after its last use: the next read's first statement, a
    // select, is sent again on a new connection.
    for (db::Connection* c : {&engine->MyConnection1(), &engine->MyConnection2()}) {
        const auto id = db::Query(*c, "select connection_id() as id").open()->text("id");
        db::Query(conn, "KILL " + id).execute();
    }
    drop(3, "batch_et.AIR");
    EXPECT_EQ(readOnce().result, Result::Read);
    EXPECT_FALSE(cycle->outage());
}

TEST_F(ReaderTest, AFileIsReadOnlyWhenItEndsWithItsEndLine) {
    const std::string whole = fixtureText("sale_one_pax_intl.AIR");
    const auto cut = whole.find("I-001");
    air.write("AIR0001.AIR", whole.substr(0, cut));  // the writer pauses here
    auto read = readOnce();
    EXPECT_EQ(read.result, Result::NotSettled);
    EXPECT_NE(app::describe(read).find("end line"), std::string::npos) << app::describe(read);
    EXPECT_EQ(count("airfileseqsn"), 0);
    air.write("AIR0001.AIR", whole);
    read = readOnce();
    EXPECT_EQ(read.result, Result::Read);
    EXPECT_EQ(read.ticketsPosted, 1);

    // A file that never gets its end line is flagged once it has been left alone long enough.
    start("settle_seconds = 0\nincomplete_after = 0\n");
    air.write("AIR0001.AIR", whole.substr(0, cut));
    read = readOnce();
    EXPECT_EQ(read.result, Result::Failed);
    expectColumns(row("select * from traceop where Operation = 'Reader Error'"),
                  {{"Details", "AIR0001.AIR"}, {"more1", "incomplete file: no end l"}});
    EXPECT_EQ(count("airfileseqsn where airfileid = 1"), 1);
}

// Names the reservation system never writes: each is recorded and passed, none is waited on.
TEST_F(ReaderTest, WhatIsNoPlainFileIsRecordedNeverOpenedForAWait) {
#ifdef _WIN32
    // No pipe lives in a Windows folder: a second folder by a file's name stands in for it.
    std::filesystem::create_directory(air.path() / "AIR0001.AIR");
#else
    ASSERT_EQ(::mkfifo((air.path() / "AIR0001.AIR").c_str(), 0600), 0);
#endif
    std::filesystem::create_directory(air.path() / "AIR0002.AIR");
    for (int number : {1, 2}) {
        const auto read = readOnce();
        EXPECT_EQ(read.fileNumber, number);
        EXPECT_EQ(read.result, Result::Failed) << app::describe(read);
        EXPECT_NE(read.error.find("not a plain file"), std::string::npos) << read.error;
    }
    EXPECT_EQ(count("traceop where Operation = 'Reader Error'"), 2);
    EXPECT_EQ(count("airfileseqsn"), 2);
}

TEST_F(ReaderTest, OneReaderPerDatabaseWhateverItsMachine) {
    drop(1, "batch_et.AIR");
    EXPECT_EQ(readOnce().result, Result::Read);

    // A second reader against the same database, as from another machine.
    core::RecordingChannel otherChannel;
    app::Engine other(otherChannel, clock);
    ASSERT_TRUE(other.startup(profile.path()).settingsLoaded);
    drop(2, "batch_et.AIR");
    auto refused = other.automaticReader().readNext();
    EXPECT_EQ(refused.result, Result::Refused);
    EXPECT_NE(refused.error.find("another reader holds this database (host "), std::string::npos) << refused.error;
    EXPECT_EQ(count("airfileseqsn"), 1);

    // The foreign-transaction reader reads the same folder: it is turned away just the same.
    const auto foreign = other.foreignReader().readNext();
    EXPECT_EQ(foreign.result, Result::Refused);
    EXPECT_EQ(count("airfileseqforetrans"), 0);

    // Once the first reader is gone (its connection with it, as soon as the server has seen
    // it go), the second one reads.
    engine.reset();
    auto read = other.automaticReader().readNext();
    for (int i = 0; i < 50 && read.result == Result::Refused; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        read = other.automaticReader().readNext();
    }
    EXPECT_EQ(read.result, Result::Read) << app::describe(read);
    EXPECT_EQ(read.fileNumber, 2);
}
