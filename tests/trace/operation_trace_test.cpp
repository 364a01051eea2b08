// The operation trace rows, against the real server.
#include "trace/operation_trace.hpp"

#include <gtest/gtest.h>

#include "db/query.hpp"
#include "support/test_database.hpp"
#include "text/conversion_error.hpp"

using namespace varnok;
using varnok::testsupport::TestDatabase;

// The suite shares one database created in SetUpTestSuite; each test empties traceop and trace and
// sets the company id to 7, so rows from earlier tests never count.
class OperationTraceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { database = TestDatabase::forSuite("trace"); }
    static void TearDownTestSuite() {
        delete database;
        database = nullptr;
    }
    void SetUp() override {
        // A null database means SetUpTestSuite failed; asserting here fails every test instead of
        // skipping it or dereferencing null.
        ASSERT_NE(database, nullptr) << "the suite's database could not be set up";
        database->sql("DELETE FROM traceop; DELETE FROM trace;");
        settings.GenCompID = 7;
    }
    // Newest traceop row by id, or empty when the table has none.
    std::optional<db::Row> lastRow() {
        return db::Query(conn, "select * from traceop order by id desc limit 1").open();
    }

    static TestDatabase* database;
    // Members are built in declaration order, so conn exists before traceop takes it; with no
    // database the connection gets default settings and SetUp's assertion then fails the test.
    db::Connection conn{"test", database != nullptr ? database->settings() : db::ConnectionSettings{}};
    core::CompanySettings settings;
    // A fixed clock makes the written date and time known in advance.
    core::FixedClock clock{text::DateTime{{2026, 12, 12}, {10, 0, 3}}};
    trace::OperationTrace traceop{conn, settings, clock};
};
TestDatabase* OperationTraceTest::database = nullptr;

// The arguments land in Operation, Details, more1, more2, usn and seqsn; OpID and PC stay empty,
// the date and time come from the clock and GenCompID from settings, and an empty usn text is
// stored as 0.
TEST_F(OperationTraceTest, WritesEveryColumn) {
    traceop.Register_Step_in_Trace_File("ReaderNW", "125-1234567890", "/srv/air/AIR0042.AIR", "100234", "", 17);
    const auto row = lastRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text("OpID"), "");
    EXPECT_EQ(row->date("XDate"), (text::Date{2026, 12, 12}));
    EXPECT_EQ(row->text("XTime"), "10:00:03");
    EXPECT_EQ(row->text("Operation"), "ReaderNW");
    EXPECT_EQ(row->text("Details"), "125-1234567890");
    EXPECT_EQ(row->text("PC"), "");
    EXPECT_EQ(row->text("more1"), "/srv/air/AIR0042.AIR");
    EXPECT_EQ(row->text("more2"), "100234");
    EXPECT_EQ(row->text("GenCompID"), "7");
    EXPECT_EQ(row->integer("usn"), 0);  // empty usn
    EXPECT_EQ(row->integer("seqsn"), 17);
}

TEST_F(OperationTraceTest, CutsLongTextsByCharacters) {
    struct Case {
        std::string action, detail, more1, more2;
        std::string operation, details, m1, m2;
    };
    // Operation and Details are cut to 45 characters and more1 and more2 to 25, counted in
    // characters, so a 46-character Arabic action loses exactly one character although it is
    // longer in bytes.
    const std::string fifty(50, 'A');
    const std::string twentyFive(25, 'b');
    const std::string arabic46 = std::string("ترجيع تذكرة ") + std::string(34, 'x');  // 46 characters
    for (const Case& c : {
             Case{fifty, fifty, twentyFive, twentyFive + "c", fifty.substr(0, 45), fifty.substr(0, 45), twentyFive,
                  twentyFive},
             Case{arabic46, "x", "تذكرة جديدة", "", text::utf8Prefix(arabic46, 45), "x", "تذكرة جديدة", ""},
         }) {
        traceop.Register_Step_in_Trace_File(c.action, c.detail, c.more1, c.more2, "42", 0);
        const auto row = lastRow();
        EXPECT_EQ(row->text("Operation"), c.operation);
        EXPECT_EQ(row->text("Details"), c.details);
        EXPECT_EQ(row->text("more1"), c.m1);
        EXPECT_EQ(row->text("more2"), c.m2);
        EXPECT_EQ(row->integer("usn"), 42);
    }
}

// A usn text that is not an integer throws ConversionError before any row is written, so the count
// stays at the one row from the first call.
TEST_F(OperationTraceTest, CompanyIdOfUnloadedSettingsIsZeroAndBadUsnWritesNothing) {
    settings.GenCompID = 0;
    traceop.Register_Step_in_Trace_File("Ticket Reader", "Trigger", "", "", "0", 0);
    EXPECT_EQ(lastRow()->text("GenCompID"), "0");
    EXPECT_THROW(traceop.Register_Step_in_Trace_File("Void Ticket", "x", "", "", "12a", 0), text::ConversionError);
    EXPECT_EQ(db::Query(conn, "select count(*) as n from traceop").open()->integer("n"), 1);
}

// writeHeartbeat is static and writes to trace, not traceop, and the date comes back in the
// day-first short format.
TEST_F(OperationTraceTest, HeartbeatRowCarriesDateAndTime) {
    trace::OperationTrace::writeHeartbeat(conn, clock);
    const auto row = db::Query(conn, "select xdate, xtime from trace").open();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text("xdate"), "12/12/2026");
    EXPECT_EQ(row->text("xtime"), "10:00:03");
}
