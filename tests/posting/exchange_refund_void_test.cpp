// Exchanges, refunds and voids against the real server.
#include "posting_fixture.hpp"
#include "text/conversion_error.hpp"

using varnok::testsupport::PostingTest;
using namespace varnok;

namespace {

// Turns the fixture's ticket into an exchange of old ticket 1234567890 for new ticket 1234567899.
// The figures feed the expected rows below: fare 97.5, grand total 185, and a penalty given as "
// 50.000 " with blanks around it, which must still post as 50. The route cells hold TIP-CAI-TIP,
// yet the exchange tests expect TIP-IST-TIP and r2 of IST, so the posted route does not come from
// these cells.
void makeExchange(air::ParsedTicket& t) {
    t.AirTktStatus = "EX";
    t.AirTktStatus2 = "EX";
    t.Airtktno = "1234567899";
    t.airfo1 = "1234567890";
    t.AirFare = "97.500";
    t.AirGrandTOT = "185.000";
    t.AirTOTAX = "185";
    t.AirExTax = "37.500";
    t.AirCP = "  50.000 ";
    t.AirLY = "0.000";
    t.Airxt = "37.500";
    // A refund read before left its route cells behind.
    t.AirR = {"TIP", "CAI", "TIP", "", "", "", "", "", "", "", "", ""};
}

// Builds a refund whose figures drive the worked example. The refunded fare 400 is posted negated
// as -400. The tax refund is 215 and the cancellation fee is 50; the expected vendtax of -165 is
// the negated difference, 215 - 50. The cancellation fee also reappears as foretax cp 50.
void makeRefund(air::ParsedTicket& t) {
    t.AirTktStatus = "RF";
    t.AirFare = "1100.000";
    t.AirFareused = "0.000";
    t.AirFarerefund = "400.000";
    t.Aircanx = "50.000";
    t.AirTaxRefund = "215.000";
    t.AirGrandTOT = "0.000";
    t.AirFMComm = "";
    t.AirRefundDate = "15/12/2026";
    t.AirIssueDate = "15/12/2026";
    t.AirFlightDate = "15/12/2026";
    t.Airusersign = "MK";
    t.AirAgentID = "100234";
    t.AirAgentAccno = "1202034";
    t.AirR = {"TIP", "IST", "TIP", "", "", "", "", "", "", "", "", ""};
    t.AirRouteSE = "TIPISTTIP";
    t.Airxt = "172.5";
}

// Builds a void with fare "0.000", no agent and event date 13/12/2026.
// VoidWhoseFareIsNotZeroPointZeroIsNotVoided shows that the fare must be exactly this text: a fare
// of "0" posts nothing.
void makeVoid(air::ParsedTicket& t) {
    t.AirTktStatus = "VO";
    t.AirFare = "0.000";
    t.AirGrandTOT = "0.000";
    t.AirAgentID = "0";
    t.AirAgentAccno = "0";
    t.AirAgentName = "VOID";
    t.AirFMComm = "0";
    t.AirEventDate = "13/12/2026";
}

}  // namespace

// Runs the exchange with the fixture's settings, in which the office rate stays while the agent
// part is zeroed.
TEST_F(PostingTest, ExchangeWritesItsRowsWithTheOldTicket) {
    makeExchange(state.ticket);
    calculateAndPost();
    const auto ticket = row("select * from foreigntrans");
    const std::string sn = ticket->text("sn");
    // GenisExZero 1: the agent part is zeroed by the dispatch, the office rate stays.
    expectColumns(ticket, {{"status", "EX"},
                           {"xcurr", "LYD"},
                           {"fcrvendprice", "97.5"},
                           {"fcagentdvalue", "0"},
                           {"vdiscount", "9"},
                           {"vdisvalue", "8.775"},
                           {"clientdue", "185"},
                           {"vendtax", "87.5"},
                           {"exchangetkt", "1234567890"},
                           {"description", "TIP-IST-TIP"}});
    // The expected office discount is 97.5 * 9 / 100 = 8.775. That gives a vendor credit of 185 -
    // 8.775 = 176.225. The vendtax of 87.5 expected above is 185 - 97.5.
    expectColumns(row("select * from vendorstatment"),
                  {{"status", "EX"}, {"Credit", "176.225"}, {"amount", "176.225"}, {"xcurr", "LYD"}, {"usn", sn}});
    expectColumns(row("select * from cashier"),
                  {{"docstatus", "EX"}, {"total", "185"}, {"grandtot", "185"}, {"officecomm", "0"}, {"paidcomm", "0"}});
    // The agent row carries the full 185 as debit with fare 0, and keeps the old ticket number in
    // exchangetkt.
    expectColumns(row("select * from agentmove"), {{"Status", "EX"},
                                                   {"GenAccno", "1202034"},
                                                   {"OpID", "0"},
                                                   {"PrcComm", "0"},
                                                   {"Debit", "185"},
                                                   {"fare", "0"},
                                                   {"grandtot", "185"},
                                                   {"exchangetkt", "1234567890"},
                                                   {"exchangeamount", "0"},
                                                   {"routex", "TIPISTTIP"},
                                                   {"xcurr", ""}});
    // The padded penalty text lands in the penalty column as 50, while cp stays 0. For a refund,
    // by contrast, the cancellation fee goes to cp.
    expectColumns(row("select * from foretax"), {{"Status", "EX"},
                                                 {"wv", "0"},
                                                 {"yr", "0"},
                                                 {"yq", "0"},
                                                 {"libya", "0"},
                                                 {"xt", "37.5"},
                                                 {"cp", "0"},
                                                 {"penalty", "50"},
                                                 {"fare", "97.5"}});
    expectColumns(row("select * from foredetails"), {{"Status", "EX"}, {"r2", "IST"}});
    expectColumns(row("select * from trlist"), {{"servtype", "Exchange Ticket"}});
    // The trace row names the old ticket in more1 and links to the foreigntrans row through its
    // sn.
    expectColumns(row("select * from traceop"), {{"Operation", "تبديل تذكرة"}, {"more1", "1234567890"}, {"usn", sn}});
    EXPECT_EQ(posting.booked().AirAgentComm.written(), "0.000");

    // Read twice: the second finds the EX row and writes nothing.
    const int rows = rowsOfTicket();
    // Posting the same exchange again must find the existing EX row, so the row count must not
    // change.
    calculateAndPost();
    EXPECT_EQ(rowsOfTicket(), rows);
}

// Same exchange with GenisExZero set to 0. The test expects no office discount, so the vendor
// credit is the whole 185 instead of 176.225.
TEST_F(PostingTest, ExchangeWithoutCommissionOrWithoutOldTicket) {
    state.settings.GenisExZero = 0;
    makeExchange(state.ticket);
    calculateAndPost();
    expectColumns(row("select * from foreigntrans"), {{"vdiscount", "0"}, {"vdisvalue", "0"}});
    expectColumns(row("select * from vendorstatment"), {{"Credit", "185"}, {"amount", "185"}});

    // Resets the fixture in the middle of the test, so the second case starts from clean state and
    // an empty database.
    SetUp();
    makeExchange(state.ticket);
    // Without the old ticket number the exchange is dropped without a word. No rows are written
    // and the operator channel stays empty, which differs from the refund without a passenger
    // name, which does message the operator.
    state.ticket.airfo1 = "";
    calculateAndPost();
    EXPECT_EQ(rowsOfTicket(), 0);
    EXPECT_EQ(posting.booked().AirAgentComm.written(), "0.000");
    EXPECT_TRUE(channel.entries.empty());
}

// Runs settle, Commission_Calc and post one at a time instead of calculateAndPost. This lets the
// plan's percentages be replaced after calculation and before posting.
TEST_F(PostingTest, RefundToTheSellingAgencyWorkedExample) {
    makeRefund(state.ticket);
    settle();
    commission.Commission_Calc(state.ticket, state.plan);
    // Sets agent 5 and office 2 as they come from the FM line. Together they give the vdiscount of
    // 7 expected below.
    state.plan.AirAgentComm = "5";  // the FM line's percentage, as the reader hands it over
    state.plan.AirOfficeComm = "2";
    post();
    const auto ticket = row("select * from foreigntrans");
    const std::string sn = ticket->text("sn");
    // N = 0 - 400 * (5 + 2) / 100 = -28.
    expectColumns(ticket, {{"status", "RF"},
                           {"clientglaccno", "1202034"},
                           {"fcrvendprice", "-400"},
                           {"fcvendctype", "1"},
                           {"fcagentdtype", "0"},
                           {"vdisvalue", "-28"},
                           {"clientdue", "28"},
                           {"vendtax", "-165"},
                           {"vdiscount", "7"},
                           {"usersign", "MK"},
                           {"xcurr", "LYD"},
                           {"description", "TIP-IST-TIP"},
                           {"saleaddamount", "0"}});
    // Checks the refund's tax row: the cancellation fee appears as cp 50, penalty stays 0, and
    // fare is the refunded 400 without a sign.
    expectColumns(row("select * from foretax"),
                  {{"Status", "RF"}, {"libya", "0"}, {"xt", "182.5"}, {"cp", "50"}, {"penalty", "0"}, {"fare", "400"}});
    expectColumns(row("select * from foredetails"), {{"Status", "RF"}, {"r1", "TIP"}, {"r3", "TIP"}});
    // The refund debits the selling agency's account 1202034 with -28 and shows 28 as the amount.
    // The date comes from the refund date, 15/12/2026.
    expectColumns(row("select * from vendorstatment"), {{"Agentid", "1202034"},
                                                        {"XDate", "15/12/2026"},
                                                        {"status", "RF"},
                                                        {"Debit", "-28"},
                                                        {"Credit", "0"},
                                                        {"amount", "28"}});
    // Cashier status is 2 for this refund; the unknown-ticket void below expects status 1. The
    // agency name is looked up from id 100234, and opid carries the user sign MK.
    expectColumns(row("select * from cashier"), {{"custid", "100234"},
                                                 {"status", "2"},
                                                 {"total", "-28"},
                                                 {"grandtot", "-28"},
                                                 {"dueamount", "-28"},
                                                 {"genaccno", "1202034"},
                                                 {"agentname", "مكتب النخيل للسفر"},
                                                 {"opid", "MK"},
                                                 {"description", "TIPISTTIP"},
                                                 {"docstatus", "RF"}});
    // The agent row credits -28, records the -400 fare and the 50 penalty, marks RFstatus 1 and
    // records the same agency as oldagentid.
    expectColumns(row("select * from agentmove"), {{"agentid", "100234"},
                                                   {"GenAccno", "1202034"},
                                                   {"Credit", "-28"},
                                                   {"fare", "-400"},
                                                   {"grandtot", "0"},
                                                   {"RFstatus", "1"},
                                                   {"Srvcode", "1"},
                                                   {"penalty", "50"},
                                                   {"oldagentid", "100234"},
                                                   {"routex", "TIPISTTIP"},
                                                   {"extracomm", "0"}});
    expectColumns(row("select * from trlist"), {{"servtype", "Refund Ticket"}});
    expectColumns(row("select * from traceop"), {{"Operation", "ترجيع تذكرة"}, {"usn", sn}});
    EXPECT_EQ(posting.booked().AirAgentComm.written(), "0.000");

    // Posting the same refund a second time must add no rows.
    const int rows = rowsOfTicket();
    calculateAndPost();
    EXPECT_EQ(rowsOfTicket(), rows);
}

// With GenRFAccount and GenRFAccountGL set, the refund goes to that refund desk (5001 / 13100)
// instead of the selling agency.
TEST_F(PostingTest, RefundToTheCompanysRefundAgency) {
    state.settings.GenRFAccount = "5001";
    state.settings.GenRFAccountGL = "13100";
    makeRefund(state.ticket);
    // An empty cancellation fee must post as 0 in cp and penalty, and be booked as "0.000" rather
    // than fail to convert.
    state.ticket.Aircanx = "";
    calculateAndPost();
    expectColumns(row("select * from foreigntrans"), {{"clientglaccno", "13100"}});
    expectColumns(row("select * from foretax"), {{"cp", "0"}});
    expectColumns(row("select * from vendorstatment"), {{"Agentid", "13100"}});
    expectColumns(row("select * from cashier"),
                  {{"custid", "5001"}, {"genaccno", "13100"}, {"agentname", "Refund Desk"}});
    expectColumns(row("select * from agentmove"), {{"agentid", "5001"}, {"GenAccno", "13100"}, {"penalty", "0"}});
    EXPECT_EQ(posting.booked().Aircanx.written(), "0.000");
}

// The refund is refused before any posting. One message reaches the operator, giving the file
// number 42 and the ticket.
TEST_F(PostingTest, RefundThatCannotBePostedWritesNothing) {
    // No passenger name: the operator is told, nothing is written.
    makeRefund(state.ticket);
    state.ticket.AirPaxName = "";
    calculateAndPost();
    ASSERT_EQ(channel.entries.size(), 1u);
    EXPECT_EQ(channel.entries[0].text,
              "PaxName Not Exist in Refund AIR File # 42\r\n\r\nTicket No# 1234567890 will not registered in sales");
    EXPECT_EQ(rowsOfTicket(), 0);

    // No agency holds the account: the refund agent id is empty and the cashier line cannot
    // be written; the rows before it must not stay either.
    SetUp();
    makeRefund(state.ticket);
    // Account 999999 matches no agency. The failure comes only when the cashier line is written,
    // after earlier rows, so the row count of 0 checks that those earlier rows were undone.
    state.ticket.AirAgentAccno = "999999";
    settle();
    commission.Commission_Calc(state.ticket, state.plan);
    try {
        // post must throw; reaching the next line means the refund was wrongly booked.
        post();
        FAIL() << "posted";
    } catch (const text::ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("no agency in the books has the account 999999"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(rowsOfTicket(), 0);
}

// A refund whose sale is not in the books goes to the walk-in customers' agency 998899; when the
// books lack it, the failure says so in their words rather than "'' is not a valid number".
TEST_F(PostingTest, ARefundToAWalkInAgencyTheBooksLackNamesIt) {
    // Builds a refund whose selling agency is unknown, so it falls to the walk-in agency.
    makeRefund(state.ticket);
    settle();
    // Forces the plan onto the walk-in agency with an empty account, the state settling leaves
    // when that agency is missing from the books.
    state.plan.AirAgentID = core::kNoAgencyId;
    state.plan.AirAgentAccno = "";  // what settling leaves when agency 998899 is not in the books
    commission.Commission_Calc(state.ticket, state.plan);
    try {
        post();
        FAIL() << "posted";
    } catch (const text::ConversionError& e) {
        // The error must name the agency and its role, not the empty text that failed to convert.
        EXPECT_NE(std::string(e.what()).find("agency 998899 (the walk-in customers' account) is not in the books"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(rowsOfTicket(), 0);
}

// Posts the fixture's sale first and keeps its sn. A void of the same ticket then rewrites that
// sale's rows in place.
TEST_F(PostingTest, VoidOfAPostedSaleZeroesItsRows) {
    calculateAndPost();
    const std::string sn = row("select sn from foreigntrans")->text("sn");
    const int trRows = count("trlist");
    // A fresh sale ticket has the same ticket number as the posted sale, so the void finds that
    // sale's rows.
    state.ticket = sale();
    makeVoid(state.ticket);
    settle("000043");
    post();
    // The void zeroes the money columns but keeps the rows. The description becomes VIOD here,
    // while vendorstatment gets VOID.
    expectColumns(row("select * from foreigntrans"), {{"status", "VO"},
                                                      {"description", "VIOD"},
                                                      {"fcrvendprice", "0"},
                                                      {"clientdue", "0"},
                                                      {"vdisvalue", "0"},
                                                      {"vendtax", "0"},
                                                      {"fcagentdamount", "0"}});
    expectColumns(row("select * from foretax"), {{"Status", "VO"}, {"fare", "0"}, {"xt", "0"}, {"libya", "0"}});
    expectColumns(row("select * from agentmove"),
                  {{"Status", "VO"}, {"Debit", "0"}, {"PrcComm", "0"}, {"grandtot", "0"}});
    expectColumns(row("select * from vendorstatment"),
                  {{"status", "VO"}, {"Credit", "0"}, {"amount", "0"}, {"Description", "VOID"}});
    expectColumns(row("select * from cashier"), {{"total", "0"}, {"grandtot", "0"}, {"dueamount", "0"}});
    // The newest trace row is the void, and it points at the original sale's sn.
    expectColumns(row("select * from traceop order by id desc"), {{"Operation", "Void Ticket"}, {"usn", sn}});
    // A void of a posted sale adds no trlist row and leaves a single cashier line.
    EXPECT_EQ(count("trlist"), trRows);
    EXPECT_EQ(count("cashier"), 1);

    // Voided twice: nothing happens.
    const int rows = rowsOfTicket();
    // Posting the void a second time must leave the row count unchanged.
    post();
    EXPECT_EQ(rowsOfTicket(), rows);
}

TEST_F(PostingTest, VoidKeepsACashierLineThatHasAReceipt) {
    calculateAndPost();
    // Gives the sale's cashier line a receipt number. The void then leaves that line alone, so its
    // total stays 1260.
    database->sql("UPDATE cashier SET receiptno = 'R-991';");
    state.ticket = sale();
    makeVoid(state.ticket);
    settle("000043");
    post();
    expectColumns(row("select * from cashier"), {{"total", "1260"}, {"receiptno", "R-991"}});
}

TEST_F(PostingTest, VoidOfAnExchangeOnlyZeroesAgentAndCashier) {
    makeExchange(state.ticket);
    calculateAndPost();
    state.ticket = sale();
    // Uses the exchange's new ticket number so the void finds the exchange rows rather than a
    // sale.
    state.ticket.Airtktno = "1234567899";
    makeVoid(state.ticket);
    settle("000043");
    post();
    // The exchange's own rows keep EX and their amounts; only the agent and cashier rows are
    // zeroed.
    expectColumns(row("select * from foreigntrans"), {{"status", "EX"}, {"clientdue", "185"}});
    expectColumns(row("select * from vendorstatment"), {{"status", "EX"}});
    expectColumns(row("select * from agentmove"), {{"Status", "VO"}, {"Debit", "0"}});
    expectColumns(row("select * from cashier"), {{"total", "0"}});
}

TEST_F(PostingTest, VoidOfAnUnknownTicketRecordsACancellation) {
    // Seeds two airline lines for a ticket that was never posted, a refund line and another line.
    // Debit 7 and 9 tell them apart in the queries below.
    database->sql(
        "INSERT INTO vendorstatment (vendorid, Docno, status, srvstype, Credit, Debit, amount) VALUES "
        "(2101235, '1234567890', 'RF', 1, 5, 7, 5), (2101235, '1234567890', 'XX', 1, 9, 9, 9);");
    makeVoid(state.ticket);
    // The trlist and trsn rows expected below hold 43, the number passed here as "000043".
    settle("000043");
    post();
    // With no posted sale, the void writes a zero cashier line for walk-in cash, with no passenger
    // and no sn.
    expectColumns(row("select * from cashier"), {{"custid", "0"},
                                                 {"agentname", "Cash"},
                                                 {"docstatus", "VO"},
                                                 {"total", "0"},
                                                 {"usn", "0"},
                                                 {"xdate", "13/12/2026"},
                                                 {"paxname", ""},
                                                 {"genaccno", "0"},
                                                 {"status", "1"}});
    // Only the refund line becomes VO; Debit is never touched.
    expectColumns(row("select * from vendorstatment where Debit = 7"),
                  {{"status", "VO"}, {"Credit", "0"}, {"amount", "0"}});
    // The line that is not the refund line keeps its status and credit while a refund line exists.
    expectColumns(row("select * from vendorstatment where Debit = 9"), {{"status", "XX"}, {"Credit", "9"}});
    expectColumns(row("select * from trlist"), {{"servtype", "Void Ticket"}, {"trno", "43"}});
    expectColumns(row("select * from trsn"), {{"trsn", "43"}});
    expectColumns(row("select * from traceop"), {{"Operation", "الغاء تذكرة"}, {"usn", "0"}, {"more1", ""}});

    // Without a refund line every line of the ticket for the airline becomes VO.
    SetUp();
    // Only a non-refund line is seeded, so this time that line must become VO.
    database->sql(
        "INSERT INTO vendorstatment (vendorid, Docno, status, srvstype, Credit, Debit, amount) VALUES "
        "(2101235, '1234567890', 'XX', 1, 9, 9, 9);");
    makeVoid(state.ticket);
    settle("000043");
    post();
    // The line's credit is zeroed while its debit of 9 stays.
    expectColumns(row("select * from vendorstatment"), {{"status", "VO"}, {"Credit", "0"}, {"Debit", "9"}});
}

TEST_F(PostingTest, VoidWhoseFareIsNotZeroPointZeroIsNotVoided) {
    makeVoid(state.ticket);
    // "0" is not "0.000", so this is not taken as a void.
    state.ticket.AirFare = "0";
    settle("000043");
    post();
    EXPECT_EQ(rowsOfTicket(), 0);
    // Nothing of the ticket is written, and genusn holds one row.
    EXPECT_EQ(count("genusn"), 1);
}
