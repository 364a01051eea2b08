// The foreign-transaction reader: its own sequence, one sales row per ticket.
#include <fstream>

#include "reader_fixture.hpp"
#include "support/fixtures.hpp"

using varnok::testsupport::ReaderTest;
using namespace varnok;
using Result = reading::ReadOutcome::Result;

namespace {

// Replaces every occurrence of from with to. The next search starts past the inserted text, so a
// to that contains from is not rewritten again. For example, s "AAB" with from "A" and to "AA"
// becomes "AAAAB".
void replace(std::string& s, const std::string& from, const std::string& to) {
    for (auto p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

}  // namespace

// The reader fixture with its own boxes. Each readOnce here passes these boxes, so the foreign
// reader runs, while ReaderTest::readOnce() still reaches the automatic reader.
class ForeignReaderTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        boxes.mode = "F7";
    }
    // A cycle with the boxes as the window holds them: the foreign mode code in the mode box.
    reading::ReadOutcome readOnce() { return ReaderTest::readOnce(boxes); }
    // The boxes live across calls. A test can set foreignNumber once and every later readOnce of
    // this fixture reuses it, as Refunds does with "2".
    app::PollingCycle::Boxes boxes;
};

TEST_F(ForeignReaderTest, SaleIsOneRowAndNothingElse) {
    drop(1, "sale_one_pax_intl.AIR");
    const auto read = readOnce();
    EXPECT_EQ(read.result, Result::Read);
    EXPECT_EQ(read.ticketsPosted, 1);
    // Comp_Status 0 counts as inactive for this posting: the ticket goes to agency 778877.
    expectColumns(row("select * from foreigntrans"), {{"tr", "1"},
                                                      {"xdate", "12/12/2026"},
                                                      {"vendglaccno", "2101235"},
                                                      {"clientglaccno", "1201002"},
                                                      {"srvscode", "1"},
                                                      {"docno", "1234567890"},
                                                      {"status", "NW"},
                                                      {"paxage", "ADT"},
                                                      {"xfrom", "15/12/2026"},
                                                      {"xto", "14/12/2027"},
                                                      {"xcurr", "LYD"},
                                                      {"xrate", "1"},
                                                      {"fcrvendprice", "1100"},
                                                      {"fcvendctype", "0"},
                                                      {"fccompctype", "1"},
                                                      {"fccompcvalue", "9"},
                                                      {"fccompcamount", "0"},
                                                      {"fcagentdtype", "1"},
                                                      {"fcagentdvalue", "5"},
                                                      {"fcagentdamount", "55"},
                                                      {"clientdue", "1260"},
                                                      {"description", "Ticket"},
                                                      {"usersign", "AH"},
                                                      {"refno", "TKQ7XA"},
                                                      {"vendtax", "215"},
                                                      {"vdiscount", "9"},
                                                      {"vdiscountype", "1"},
                                                      {"vdisvalue", "99"},
                                                      {"carrier", "235"},
                                                      {"isair", "1"},
                                                      {"officeid", "1"},
                                                      {"fmcomm", "5"},
                                                      {"seqsn", ""},
                                                      {"salecurr", ""}});
    // The other tables stay empty, including airfileseqsn, the automatic reader's sequence. A
    // foreign read touches only foreigntrans, its own sequence, airfilestkt and traceop.
    for (const char* table : {"foretax", "foredetails", "vendorstatment", "agentmove", "cashier", "trlist", "trsn",
                              "genusn", "airfileseqsn"}) {
        EXPECT_EQ(count(table), 0) << table;
    }
    // The foreign sequence logs file 1 once, and airfilestkt keeps the file's ticket under fileno
    // '1' with the sale status.
    EXPECT_EQ(count("airfileseqforetrans where airfileid = 1"), 1);
    EXPECT_EQ(count("airfilestkt where fileno = '1' and status = 'NW'"), 1);
    EXPECT_EQ(count("traceop"), 1);                       // the reader's own row only
    // The label is the status, then carrier and docno joined by a dash, matching the row's NW, 235
    // and 1234567890.
    EXPECT_EQ(read.foreignLabel, "NW = 235-1234567890");  // for the window's status label
    EXPECT_EQ(tick(boxes).readerCaption, "ForeignTrans Reader");

    // Read again through the override box: the row exists, nothing new.
    boxes.foreignNumber = "1";
    // foreignNumber "1" forces file 1 to be read again. The docno is already posted, so nothing is
    // added.
    EXPECT_EQ(readOnce().ticketsPosted, 0);
    EXPECT_EQ(count("foreigntrans"), 1);
    // The sequence still gains a row, so every read is logged even when it posts nothing.
    EXPECT_EQ(count("airfileseqforetrans"), 2);
}

TEST_F(ForeignReaderTest, TheTwoSequencesAreIndependent) {
    drop(1, "batch_et.AIR");
    drop(2, "batch_bt.AIR");
    // Each foreign read moves to the next file number: 1, then 2.
    EXPECT_EQ(readOnce().fileNumber, 1);
    EXPECT_EQ(readOnce().fileNumber, 2);
    // The automatic reader keeps a separate position and starts again at file 1. It logs into
    // airfileseqsn, so that table has one row and the foreign table has two.
    EXPECT_EQ(ReaderTest::readOnce().fileNumber, 1);  // the automatic reader starts at its own beginning
    EXPECT_EQ(count("airfileseqsn"), 1);
    EXPECT_EQ(count("airfileseqforetrans"), 2);

    // The foreign mode runs even with the main connection closed.
    engine->MyConnection1().close();
    // With MyConnection1 closed, file 3 is still read, so the foreign path does not depend on that
    // connection.
    drop(3, "batch_et.AIR");
    EXPECT_EQ(readOnce().fileNumber, 3);
}

TEST_F(ForeignReaderTest, ExchangeZeroesTheMatchingSaleAndWritesNoRow) {
    // An open NW sale for docno 1234567899 is seeded so the exchange file finds it.
    database->sql(
        "INSERT INTO foreigntrans (srvscode, carrier, vendglaccno, docno, status, fcrvendprice, clientdue, "
        "description) VALUES ('1', '235', 2101235, '1234567899', 'NW', 97.5, 185, 'Ticket');");
    drop(1, "sale_exchange.AIR");
    readOnce();
    // The exchange adds no row of its own: the one seeded row is turned into a void with both
    // amounts at zero.
    EXPECT_EQ(count("foreigntrans"), 1);
    expectColumns(row("select * from foreigntrans"),
                  {{"status", "VO"}, {"description", "VIOD"}, {"fcrvendprice", "0"}, {"clientdue", "0"}});
}

TEST_F(ForeignReaderTest, Refunds) {
    drop(1, "sale_one_pax_intl.AIR");
    drop(2, "refund_with_canx.AIR");
    readOnce();
    // The first read posts the sale from file 1. This second read posts the refund from file 2.
    EXPECT_EQ(readOnce().ticketsPosted, 1);
    // The refund negates the sale's vendor price (1100 → -1100) and tax (215 → -215) and keeps its
    // clientglaccno 1201002.
    expectColumns(row("select * from foreigntrans where status = 'RF'"), {{"fcrvendprice", "-1100"},
                                                                          {"fccompcamount", "0"},
                                                                          {"fcagentdamount", "55"},
                                                                          {"clientdue", "1320"},
                                                                          {"vendtax", "-215"},
                                                                          {"vdisvalue", "-55"},
                                                                          {"fmcomm", "5"},
                                                                          {"xdate", "15/12/2026"},
                                                                          {"clientglaccno", "1201002"}});
    // The refund is traced with carrier-docno in Details.
    expectColumns(row("select * from traceop where Operation = 'Refunding Procedure'"),
                  {{"Details", "235-1234567890"}});

    // With the company's refund agency every refund goes to its account.
    engine->state().settings.GenRFAccount = "5001";
    engine->state().settings.GenRFAccountGL = "13100";
    // The RF row is deleted so that rereading file 2 through the override box can post it again
    // under the new settings.
    database->sql("DELETE FROM foreigntrans WHERE status = 'RF';");
    boxes.foreignNumber = "2";
    readOnce();
    // The refund now goes to GenRFAccountGL, 13100, instead of the sale's 1201002.
    expectColumns(row("select * from foreigntrans where status = 'RF'"), {{"clientglaccno", "13100"}});
}

TEST_F(ForeignReaderTest, RefundWhoseOnlySaleIsAnExchangeIsFoundNowhere) {
    // The only earlier row for this docno is an exchange (EX) whose details hold the route
    // TIP-IST.
    database->sql(
        "INSERT INTO foreigntrans (sn, srvscode, carrier, docno, status, clientglaccno, description) VALUES "
        "(77, '1', '235', '1234567890', 'EX', 1202036, 'TIP-IST');"
        "INSERT INTO foredetails (usn, r1, r2, tktype) VALUES (77, 'TIP', 'IST', 0);");
    drop(1, "refund_with_canx.AIR");
    readOnce();
    // No sale is found, so the refund is traced against agency 998899 and still posts one RF row.
    expectColumns(row("select * from traceop where Operation = 'Refunding Procedure'"), {{"more2", "998899"}});
    EXPECT_EQ(count("foreigntrans where status = 'RF'"), 1);
    // The issue type comes from the exchange's route record.
    EXPECT_EQ(engine->state().plan.AirIssueType, "داخلية");
}

TEST_F(ForeignReaderTest, VoidIsOneZeroRow) {
    drop(1, "void_two_tickets.AIR");
    readOnce();
    // The row read back carries the first ticket's docno, zero amounts, no client account, an
    // empty fmcomm and dates one day short of a year.
    expectColumns(row("select * from foreigntrans"), {{"status", "VO"},
                                                      {"docno", "2000000001"},
                                                      {"xdate", "05/03/2026"},
                                                      {"xfrom", "05/03/2026"},
                                                      {"xto", "04/03/2027"},
                                                      {"fcrvendprice", "0"},
                                                      {"fccompctype", "1"},
                                                      {"clientdue", "0"},
                                                      {"vdisvalue", "0"},
                                                      {"clientglaccno", "0"},
                                                      {"fmcomm", ""},
                                                      {"description", "Ticket"}});
    expectColumns(row("select * from traceop"), {{"Operation", "Reader Voiding Procedure"}});
}

TEST_F(ForeignReaderTest, AgencyMissingActiveAgencyAndInfant) {
    // With agency 998899 deleted and the sale's RIZFT changed to 424242, the plan keeps 998899 as
    // agent id but finds account "0".
    database->sql("DELETE FROM agencies WHERE agencyid = 998899;");
    std::string sale = testsupport::fixtureText("sale_one_pax_intl.AIR");
    replace(sale, "RIZFT*100234", "RIZFT*424242");
    air.write("AIR0001.AIR", sale);
    readOnce();
    EXPECT_EQ(engine->state().plan.AirAgentID, "998899");
    EXPECT_EQ(engine->state().plan.AirAgentAccno, "0");
    expectColumns(row("select * from foreigntrans"), {{"clientglaccno", "0"}});

    // Comp_Status 1 is an active agency here: its own account.
    std::string active = testsupport::fixtureText("sale_one_pax_intl.AIR");
    // A second sale goes to RIZFT 100237 with a new docno so it is not taken as a duplicate of the
    // first.
    replace(active, "RIZFT*100234", "RIZFT*100237");
    replace(active, "1234567890", "1234567891");
    air.write("AIR0002.AIR", active);
    readOnce();
    // That agency's own account is used.
    expectColumns(row("select * from foreigntrans where docno = '1234567891'"), {{"clientglaccno", "1202037"}});

    // In the family file the infant ticket gets no agent discount: value and amount are 0, and
    // clientdue is 1342.
    drop(3, "sale_family_domestic.AIR");
    readOnce();
    expectColumns(row("select * from foreigntrans where docno = '2000000003'"),
                  {{"paxage", "INF"}, {"fcagentdvalue", "0"}, {"fcagentdamount", "0"}, {"clientdue", "1342"}});
}

TEST_F(ForeignReaderTest, Carrier77OffAndOnLibyanRoutesAndYearEnd) {
    // These sales have no FM line: they are recorded with fmcomm 0, not refused.
    drop(1, "sale_year_end.AIR");
    // A copy of the year-end sale is moved off Libyan routes by swapping the TIP origin and the
    // TIPAMM route for Cairo. It gets its own docno and is stored as file 2.
    std::string off = testsupport::fixtureText("sale_year_end.AIR");
    replace(off, "TIP;TRIPOLI INTL     ", "CAI;CAIRO            ");
    replace(off, "TIPAMM", "CAIAMM");
    replace(off, "5000000001", "5000000002");
    air.write("AIR0002.AIR", off);
    readOnce();
    // Two reads post file 1, then file 2.
    readOnce();
    // The Libyan route keeps agent value 5 and vendor discount 7, and its dates run into the next
    // year.
    expectColumns(
        row("select * from foreigntrans where docno = '5000000001'"),
        {{"fcagentdvalue", "5"}, {"vdiscount", "7"}, {"xfrom", "05/01/2027"}, {"xto", "04/01/2028"}, {"fmcomm", "0"}});
    // Off Libyan routes both the agent value and the vendor discount are 0.
    expectColumns(row("select * from foreigntrans where docno = '5000000002'"),
                  {{"fcagentdvalue", "0"}, {"vdiscount", "0"}, {"clientdue", "680"}});
}
