// The data-access layer against the real private MariaDB server.
#include "db/query.hpp"

#include <gtest/gtest.h>

#include "support/test_database.hpp"
#include "text/conversion_error.hpp"

using namespace varnok;
using varnok::testsupport::TestDatabase;

class QueryTest : public ::testing::Test {
protected:
    // One database serves the whole suite; if forSuite gives none, the table is never made and
    // SetUp fails each test rather than this method.
    static void SetUpTestSuite() {
        database = TestDatabase::forSuite("query");
        if (database == nullptr) return;
        // The table is latin1, which the Arabic test depends on: text goes in and out as single
        // bytes, not UTF-8.
        database->sql(
            "CREATE TABLE kinds (id INT AUTO_INCREMENT PRIMARY KEY, t VARCHAR(50), i INT, b BIGINT, r DOUBLE, "
            "d DATE, tm TIME, flag TINYINT(1), dec3 DECIMAL(12,3), dt DATETIME) DEFAULT CHARSET=latin1;");
    }
    static void TearDownTestSuite() {
        delete database;
        database = nullptr;
    }
    // Both tables are emptied before every test, so counts and "the first row" start from nothing.
    void SetUp() override {
        ASSERT_NE(database, nullptr) << "the suite's database could not be set up";
        database->sql("DELETE FROM kinds; DELETE FROM foreigntrans;");
    }

    static TestDatabase* database;
    // Built before SetUp runs, so with no database it takes default settings; the ASSERT in SetUp
    // stops the test before any use.
    db::Connection conn{"test", database != nullptr ? database->settings() : db::ConnectionSettings{}};
};
TestDatabase* QueryTest::database = nullptr;

TEST_F(QueryTest, EveryBindingKindRoundTrips) {
    // The statement is given in pieces; its parameter names are written in mixed case, and the
    // setters below use other cases, so binding ignores case.
    db::Query insert(conn, {"insert into kinds (t, i, b, r, d, tm, flag)", "values (:T, :i, :B, :r, :d, :tm, :flag)"});
    insert.setText("t", "ABC/DEF MR");
    // The lowest INT, written as a subtraction because 2147483648 alone would not be an int
    // literal.
    insert.setInteger("I", -2147483647 - 1);
    // 2^53 + 1, which a double cannot hold exactly: it only comes back equal if the value never
    // passes through floating point.
    insert.setInt64("b", 9007199254740993LL);
    // 1315.125 is exact in binary, so comparing the read value with == is sound.
    insert.setReal("R", 1315.125);
    insert.setDate("D", text::Date{2026, 12, 31});
    insert.setTime("TM", text::Time{23, 59, 58});
    insert.setBoolean("Flag", true);
    EXPECT_EQ(insert.execute(), 1u);

    db::Query read(conn, "select t, i, b, r, d, tm, flag from kinds");
    const auto row = read.open();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text("T"), "ABC/DEF MR");
    EXPECT_EQ(row->integer("I"), -2147483647 - 1);
    EXPECT_EQ(row->int64("b"), 9007199254740993LL);
    EXPECT_EQ(row->real("r"), 1315.125);
    EXPECT_EQ(row->date("d"), (text::Date{2026, 12, 31}));
    // A DATE read as text comes back as day/month/year.
    EXPECT_EQ(row->text("d"), "31/12/2026");
    EXPECT_EQ(row->text("tm"), "23:59:58");
    EXPECT_TRUE(row->boolean("flag"));
    EXPECT_EQ(row->text("r"), "1315.125");
}

TEST_F(QueryTest, NullsReadAsEmptyOrZero) {
    db::Query insert(conn, "insert into kinds (t, i, r, d, flag) values (:a, :b, :c, :d, :e)");
    // Every parameter bound to NULL, so each column read below is NULL.
    for (const char* p : {"a", "b", "c", "d", "e"}) insert.setNull(p);
    insert.execute();
    const auto row = db::Query(conn, "select * from kinds").open();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text("t"), "");
    EXPECT_EQ(row->integer("i"), 0);
    EXPECT_EQ(row->real("r"), 0.0);
    // A NULL date reads as an empty result rather than a zero date.
    EXPECT_FALSE(row->date("d"));
    EXPECT_FALSE(row->boolean("flag"));
    EXPECT_TRUE(row->isNull("t"));
}

TEST_F(QueryTest, AggregatesAndDecimalsReadAsNumbers) {
    // An empty table's MAX is NULL, which the readers take as 0.
    auto max = db::Query(conn, "select Max(i) as maxair from kinds").open();
    ASSERT_TRUE(max);
    EXPECT_EQ(max->integer("MAXAIR"), 0);
    database->sql("insert into kinds (i, dec3, dt) values (41, 95.125, '2026-01-02 03:04:05');");
    max = db::Query(conn, "select Max(i) as maxair, dec3, dt from kinds").open();
    // The empty-table MAX above gave 0; with one row of 41, MAX + 1 gives the next number, 42.
    EXPECT_EQ(max->integer("maxair") + 1, 42);
    EXPECT_EQ(max->real("dec3"), 95.125);
    EXPECT_EQ(max->text("dec3"), "95.125");
    // A DATETIME read as a date keeps the day and drops the time.
    EXPECT_EQ(max->date("dt"), (text::Date{2026, 1, 2}));
}

TEST_F(QueryTest, EmptyResultIsNothingAndOnlyTheFirstRowIsRead) {
    // open() on an empty result gives nothing rather than a row of NULLs.
    EXPECT_FALSE(db::Query(conn, "select * from kinds").open());
    database->sql("insert into kinds (i) values (1), (2), (3);");
    const auto row = db::Query(conn, "select i from kinds order by i desc").open();
    ASSERT_TRUE(row);
    // Descending order makes 3 the first row; the other two are never read.
    EXPECT_EQ(row->integer("i"), 3);
    // The connection is free for the next statement although rows were left unread.
    EXPECT_EQ(db::Query(conn, "select count(*) as n from kinds").open()->integer("n"), 3);
}

TEST_F(QueryTest, LastInsertIdOnTheSameConnection) {
    db::Query insert(conn, "insert into foreigntrans (docno, status) values (:x1, :x2)");
    insert.setText("x1", "1234567890");
    insert.setText("x2", "NW");
    insert.execute();
    // LAST_INSERT_ID is per connection, so it must run on conn, the connection that inserted.
    const auto first = db::Query(conn, "select LAST_INSERT_ID() as sn").open()->integer("sn");
    insert.execute();
    const auto second = db::Query(conn, "select LAST_INSERT_ID() as sn").open()->integer("sn");
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
}

TEST_F(QueryTest, StoredProcedureHandsOutNewNumbersAndLeavesTheConnectionUsable) {
    std::int64_t previous = 0;
    for (int i = 0; i < 3; ++i) {
        // "@pusn" is left in the statement as a user variable; only ":p1" becomes a placeholder.
        db::Query call(conn, "CALL spGetGenUSN(:p1,@pusn)");
        call.setInteger("p1", 1);
        const auto row = call.open();
        ASSERT_TRUE(row);
        const auto usn = row->int64("@Pusn");
        EXPECT_GT(usn, previous);
        previous = usn;
        // A plain query right after each CALL fails if the procedure's extra results were left
        // pending.
        EXPECT_EQ(db::Query(conn, "select 7 as seven").open()->integer("seven"), 7);
    }
    // Run through execute, the status result must be drained as well.
    db::Query call(conn, "CALL spGetGenUSN(:p1,@pusn)");
    call.setInteger("p1", 1);
    call.execute();
    // The procedure leaves its number in @pusn as well: after three calls through open, the fourth
    // gives previous + 1.
    EXPECT_EQ(db::Query(conn, "select @pusn as v").open()->int64("v"), previous + 1);
}

TEST_F(QueryTest, RolledBackTransactionLeavesNoRow) {
    {
        // A Transaction that ends in scope without commit rolls back, and inTransaction turns
        // false.
        db::Transaction tx(conn);
        db::Query(conn, "insert into kinds (i) values (1)").execute();
        EXPECT_TRUE(conn.inTransaction());
    }  // no commit
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_EQ(db::Query(conn, "select count(*) as n from kinds").open()->integer("n"), 0);

    // The second insert throws, so the Transaction is destroyed during unwinding and rolls back
    // the first insert before the catch runs; count stays 0.
    try {
        db::Transaction tx(conn);
        db::Query(conn, "insert into kinds (i) values (2)").execute();
        db::Query(conn, "insert into no_such_table (i) values (3)").execute();
        tx.commit();
    } catch (const db::Error&) {
    }
    EXPECT_EQ(db::Query(conn, "select count(*) as n from kinds").open()->integer("n"), 0);

    {
        db::Transaction tx(conn);
        db::Query(conn, "insert into kinds (i) values (4)").execute();
        tx.commit();
    }
    // Only the committed block leaves a row: count 1.
    EXPECT_EQ(db::Query(conn, "select count(*) as n from kinds").open()->integer("n"), 1);
}

TEST_F(QueryTest, ArabicIsStoredAsWindows1256BytesThroughLatin1) {
    db::Query insert(conn, "insert into kinds (t) values (:x1)");
    insert.setText("x1", "الكترونية");
    insert.execute();
    const auto row = db::Query(conn, "select t, hex(t) as raw from kinds").open();
    EXPECT_EQ(row->text("t"), "الكترونية");
    // hex() shows the bytes the server actually holds, so the check covers the stored encoding and
    // not just the round trip.
    EXPECT_EQ(row->text("raw"), "C7E1DFCAD1E6E4EDC9");
    // Text the accounting application stored is read back as the same letters.
    database->sql("insert into kinds (t) values ('خارجية');");
    // "<>" picks the row the raw SQL inserted; the bound text is converted the same way for the
    // comparison to work.
    db::Query other(conn, "select t from kinds where t <> :x1");
    other.setText("x1", "الكترونية");
    const auto stored = other.open();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->text("t"), "خارجية");
}

TEST_F(QueryTest, ServerErrorCarriesItsMessageAndStatement) {
    std::string seen;
    // onError receives each error; seen is checked after the catch to show the callback ran as
    // well as the throw.
    conn.onError = [&seen](const db::Error& e) { seen = e.serverMessage(); };
    try {
        db::Query(conn, {"select nothere from kinds", "where i = 1"}).open();
        FAIL() << "expected a db::Error";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.code(), 1054u);
        EXPECT_NE(e.serverMessage().find("nothere"), std::string::npos);
        // With a multi-piece statement, statement() gives the first piece followed by " ...".
        EXPECT_EQ(e.statement(), "select nothere from kinds ...");
        EXPECT_FALSE(e.connectionLost());
    }
    EXPECT_NE(seen.find("nothere"), std::string::npos);
    // Table names are case-sensitive on this server, as at the agencies.
    EXPECT_THROW(db::Query(conn, "select * from Foreigntrans").open(), db::Error);
}

TEST_F(QueryTest, MistakesOfTheCallerAreClearErrors) {
    db::Query q(conn, "select * from kinds where i = :x1 and t = :x2");
    q.setInteger("x1", 1);
    // An unknown name fails when set, not later at open.
    EXPECT_THROW(q.setText("x3", "no such parameter"), db::Error);
    try {
        // ":x2" was never bound, and the error names it.
        q.open();
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find(":x2"), std::string::npos);
    }
    q.setText("x2", "Tokyo 東京");
    // Text with characters the codepage cannot hold throws a ConversionError when the statement is
    // opened.
    EXPECT_THROW(q.open(), text::ConversionError);
    const auto row = db::Query(conn, "select 1 as one").open();
    EXPECT_THROW(row->text("two"), db::Error);
    EXPECT_THROW(db::Query(conn, "select 'x1' as t").open()->integer("t"), text::ConversionError);
}

TEST_F(QueryTest, LostConnectionIsToldApartAndFailoverReconnects) {
    db::ConnectionSettings s = database->settings();
    // localFailover lets the reader reconnect by itself when its connection is found dead between
    // statements.
    s.localFailover = true;
    db::Connection reader("reader", s);
    bool lost = false;
    reader.onConnectionLost = [&lost] { lost = true; };
    const auto id = db::Query(reader, "select CONNECTION_ID() as id").open()->int64("id");
    // The kill runs on conn, a separate connection, so the reader sees its own connection closed
    // by the server.
    db::Query kill(conn, "KILL CONNECTION :x1");
    kill.setInt64("x1", id);
    kill.execute();
    // Between statements the reader reconnects by itself and goes on.
    EXPECT_EQ(db::Query(reader, "select 5 as five").open()->integer("five"), 5);
    // A different CONNECTION_ID shows a new connection was made, not the old one kept.
    EXPECT_NE(db::Query(reader, "select CONNECTION_ID() as id").open()->int64("id"), id);

    // Inside a transaction the work is gone with the connection: an error, never a retry.
    const auto id2 = db::Query(reader, "select CONNECTION_ID() as id").open()->int64("id");
    {
        db::Transaction tx(reader);
        db::Query(reader, "insert into kinds (i) values (9)").execute();
        kill.setInt64("x1", id2);
        kill.execute();
        try {
            // The transaction's connection is dead, so this must throw with connectionLost rather
            // than reconnect and insert 10 alone.
            db::Query(reader, "insert into kinds (i) values (10)").execute();
            FAIL() << "expected the lost connection to surface";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.connectionLost()) << e.what();
        }
    }
    EXPECT_TRUE(lost);
    EXPECT_FALSE(reader.connected());
    // Checked through conn: neither 9 nor 10 was kept, since the work died with the connection.
    EXPECT_EQ(db::Query(conn, "select count(*) as n from kinds").open()->integer("n"), 0);
}

// A cluster's nodes are tried in turn: one that does not answer hands the connection to the
// next, and when none answers the error names each.
TEST_F(QueryTest, ANodeThatDoesNotAnswerHandsTheConnectionToTheNext) {
    db::ConnectionSettings s = database->settings();
    s.timeoutSeconds = 5;
    const std::string live = s.server + ":" + std::to_string(s.port);
    // Port 1 on loopback is expected to refuse, so the connection moves on to live, and node()
    // reports which one answered.
    s.servers = {"127.0.0.1:1", live};
    db::Connection cluster("cluster", s);
    EXPECT_EQ(db::Query(cluster, "select 5 as five").open()->integer("five"), 5);
    EXPECT_EQ(cluster.node(), live);

    s.servers = {"127.0.0.1:1", "127.0.0.1:2"};
    db::Connection none("cluster", s);
    try {
        none.open();
        FAIL() << "no node answers";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.infrastructure()) << e.what();
        // The ": " after the first node shows each node is listed with its own reason.
        EXPECT_NE(std::string(e.what()).find("127.0.0.1:1: "), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("127.0.0.1:2"), std::string::npos) << e.what();
    }
}

TEST(ServerNames, HostAndPortAreSplitAndAPortThatIsNoPortIsRefused) {
    using Split = std::pair<std::string, unsigned>;
    // Without a port the default is used; a bracketed IPv6 address may carry one, and a bare one
    // is taken whole with the default.
    EXPECT_EQ(db::splitServer("db1", 3306), Split("db1", 3306));
    EXPECT_EQ(db::splitServer("db2:3307", 3306), Split("db2", 3307));
    EXPECT_EQ(db::splitServer("[fd00::2]:3308", 3306), Split("fd00::2", 3308));
    EXPECT_EQ(db::splitServer("fd00::2", 3306), Split("fd00::2", 3306));
    // An empty or non-numeric port, 0, or one above 65535 is refused with std::invalid_argument.
    for (const char* bad : {"db:", "db:x", "db:0", "db:70000"}) {
        EXPECT_THROW((void)db::splitServer(bad, 3306), std::invalid_argument) << bad;
    }
}

TEST_F(QueryTest, AllRowsOfAResultInOrder) {
    database->sql("INSERT INTO kinds (t, i) VALUES ('short', 1), ('a much longer text', 2), ('', 3);");
    // openAll returns every row in result order, and an empty vector when there are none.
    const auto rows = db::Query(conn, "select t, i from kinds order by i").openAll();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text("t"), "short");
    EXPECT_EQ(rows[1].text("t"), "a much longer text");
    EXPECT_EQ(rows[2].integer("i"), 3);
    EXPECT_TRUE(db::Query(conn, "select t from kinds where i > 9").openAll().empty());
    // A procedure's rows come before its status result.
    EXPECT_EQ(db::Query(conn, "CALL spGetGenUSN(7, @u)").openAll().size(), 1u);
}

TEST_F(QueryTest, ASecondCommitIsAMistakeThatSaysSo) {
    db::Transaction tx(conn);
    tx.commit();
    // A second commit on the same Transaction throws std::logic_error, not a db::Error.
    EXPECT_THROW(tx.commit(), std::logic_error);
}
