// New tickets: every column of the rows a plain sale writes, then the cases that change them.
#include "posting_fixture.hpp"
#include "text/conversion_error.hpp"

using varnok::testsupport::PostingTest;
using namespace varnok;

TEST_F(PostingTest, PlainInternationalNewTicketWritesEveryRow) {
    calculateAndPost();
    // Every later table is tied back to this ticket row through its usn column, so the generated
    // sn is read here once and expected in the foretax, foredetails, vendorstatment, cashier,
    // agentmove and traceop rows below.
    const auto ticket = row("select * from foreigntrans");
    const std::string sn = ticket->text("sn");
    // The amounts hang together: fcagentdamount 55 is 5 percent of fcrvendprice 1100, vdisvalue 99
    // is 9 percent of 1100, and clientdue 1260 is the fare 1100 plus vendtax 215 less the 55 agent
    // commission.
    expectColumns(ticket, {{"tr", "42"},
                           {"xdate", "12/12/2026"},
                           {"vendglaccno", "2101235"},
                           {"clientglaccno", "1202034"},
                           {"srvscode", "1"},
                           {"docno", "1234567890"},
                           {"status", "NW"},
                           {"paxage", "ADT"},
                           {"Paxname", "BENALI/AHMED MR"},
                           {"xfrom", "15/12/2026"},
                           {"xto", "14/12/2027"},
                           {"remarks", ""},
                           {"xcurr", "LYD"},
                           {"xrate", "1"},
                           {"fcrvendprice", "1100"},
                           {"fcvendctype", "0"},
                           {"fcvendcvalue", "0"},
                           {"fcvendcamount", "0"},
                           {"fccompctype", "0"},
                           {"fccompcvalue", "0"},
                           {"fccompcamount", "0"},
                           {"fcagentdtype", "1"},
                           {"fcagentdvalue", "5"},
                           {"fcagentdamount", "55"},
                           {"lccompcamount", "0"},
                           {"lcagentdamount", "0"},
                           {"clientdue", "1260"},
                           {"description", "TIP-IST-TIP"},
                           {"usersign", "AH"},
                           {"refno", "TKQ7XA"},
                           {"vendtax", "215"},
                           {"vdiscount", "9"},
                           {"vdiscountype", "1"},
                           {"vdisvalue", "99"},
                           {"carrier", "235"},
                           {"isair", "1"},
                           {"salecurr", "LYD"},
                           {"saleaddamount", "0"},
                           {"officeid", "1"},
                           {"fmcomm", "5"},
                           {"seqsn", "1"},
                           {"exchangetkt", ""}});
    // The five tax columns add up to the ticket's vendtax: 2.5 + 27.5 + 5 + 10 + 170 = 215. The
    // row carries status NW and the same seqsn as the ticket row.
    expectColumns(row("select * from foretax"), {{"usn", sn},
                                                 {"airlineid", "235"},
                                                 {"docno", "1234567890"},
                                                 {"Status", "NW"},
                                                 {"wv", "2.5"},
                                                 {"yr", "27.5"},
                                                 {"yq", "5"},
                                                 {"libya", "10"},
                                                 {"xt", "170"},
                                                 {"cp", ""},
                                                 {"penalty", ""},
                                                 {"fare", "1100"},
                                                 {"seqsn", "1"}});
    // The route cells r1 to r3 hold the segments that the ticket description joins as TIP-IST-TIP.
    // The unused cells are checked as empty strings, not as missing values.
    expectColumns(row("select * from foredetails"), {{"usn", sn},
                                                     {"airlineid", "235"},
                                                     {"docno", "1234567890"},
                                                     {"Status", "NW"},
                                                     {"r1", "TIP"},
                                                     {"r2", "IST"},
                                                     {"r3", "TIP"},
                                                     {"r4", ""},
                                                     {"r12", ""},
                                                     {"tktype", "0"},
                                                     {"tktclass", "Y"},
                                                     {"flightno", "0652"},
                                                     {"papertkt", "0"},
                                                     {"seqsn", "1"}});
    // The vendor is credited the full total less the vendor discount: 1100 + 215 - 99 = 1216,
    // shown in both Credit and amount. The description joins the passenger name with the six-digit
    // zero-padded transaction number.
    expectColumns(row("select * from vendorstatment"), {{"vendorid", "2101235"},
                                                        {"Agentid", "1202034"},
                                                        {"airlineid", "235"},
                                                        {"srvstype", "1"},
                                                        {"XDate", "12/12/2026"},
                                                        {"Docno", "1234567890"},
                                                        {"invoiceno", "0"},
                                                        {"status", "NW"},
                                                        {"Debit", "0"},
                                                        {"Credit", "1216"},
                                                        {"Balance", "0"},
                                                        {"Description", "BENALI/AHMED MR / 000042"},
                                                        {"xcurr", "LYD"},
                                                        {"xrate", "1"},
                                                        {"amount", "1216"},
                                                        {"usn", sn},
                                                        {"officeid", "1"},
                                                        {"seqsn", "1"}});
    // total and dueamount repeat clientdue 1260, and grandtot 1315 is fare plus tax. paidcomm is
    // the agent's 55. The agent name is compared as the exact stored text.
    expectColumns(row("select * from cashier"), {{"receiptno", ""},
                                                 {"xdate", "12/12/2026"},
                                                 {"xtime", "09:15:30"},
                                                 {"custid", "100234"},
                                                 {"servcode", "1"},
                                                 {"airlineid", "235"},
                                                 {"docno", "1234567890"},
                                                 {"paxname", "BENALI/AHMED MR"},
                                                 {"total", "1260"},
                                                 {"grandtot", "1315"},
                                                 {"officecomm", "-11"},
                                                 {"paidcomm", "55"},
                                                 {"dueamount", "1260"},
                                                 {"opid", "AH"},
                                                 {"cashierid", "00"},
                                                 {"Gencompid", "7"},
                                                 {"genofficeid", "1"},
                                                 {"genaccno", "1202034"},
                                                 {"status", "1"},
                                                 {"agentname", "مكتب النخيل للسفر"},
                                                 {"extstatus", "0"},
                                                 {"description", "TIP-IST-TIP"},
                                                 {"invstatus", "0"},
                                                 {"tr", "42"},
                                                 {"docstatus", "NW"},
                                                 {"usn", sn},
                                                 {"vendorglaccno", "2101235"},
                                                 {"seqsn", "1"}});
    // The transaction number appears twice here: Orderno is "42", while tr is zero-padded to
    // "000042". routex joins the route cells with no separators. Debit is the agent's due of 1260.
    expectColumns(
        row("select * from agentmove"),
        {{"agentid", "100234"},   {"GenAccno", "1202034"}, {"XDate", "12/12/2026"}, {"Docno", "1234567890"},
         {"Orderno", "42"},       {"PrcComm", "5"},        {"MonyComm", "55"},      {"Debit", "1260"},
         {"Credit", "0"},         {"Balance", "0"},        {"Remarks", ""},         {"OpID", "1"},
         {"GenCompID", "7"},      {"GenOfficeID", "1"},    {"Status", "NW"},        {"paxage", "ADT"},
         {"exchangetkt", ""},     {"fare", "1100"},        {"grandtot", "1315"},    {"paxname", "BENALI/AHMED MR"},
         {"routex", "TIPISTTIP"}, {"airlineid", "235"},    {"tr", "000042"},        {"usn", sn},
         {"seqsn", "1"},          {"xcurr", "LYD"}});
    // trlist and traceop carry a different day in their date column than the ticket-level rows
    // above, so a change to either date source shows up here separately.
    expectColumns(row("select * from trlist"), {{"xdate", "13/12/2026"},
                                                {"trno", "42"},
                                                {"servtype", "New Ticket"},
                                                {"usersign", "AH"},
                                                {"vendor", "235"},
                                                {"customer", "100234"},
                                                {"servcode", "1"},
                                                {"seqsn", "1"}});
    // The transaction counter table holds the number that was just used, the same 42 as the
    // ticket's tr column.
    expectColumns(row("select * from trsn"), {{"trsn", "42"}});
    expectColumns(row("select * from traceop"), {{"Operation", "تذكرة جديدة"},
                                                 {"Details", "235-1234567890"},
                                                 {"more1", "BENALI/AHMED MR"},
                                                 {"more2", "100234"},
                                                 {"usn", sn},
                                                 {"seqsn", "1"},
                                                 {"GenCompID", "7"},
                                                 {"XDate", "13/12/2026"}});
    // One sale draws exactly one serial number, and it matches the seqsn written into every row
    // above.
    EXPECT_EQ(state.posting.SeqSn, 1);
    // The booked grand total without commission is formatted with three decimals, while the same
    // 1260 appears as a bare integer in the database columns.
    EXPECT_EQ(posting.booked().AirGrandTotalWOComm.written(), "1260.000");
    // A plain sale raises no message on the channel.
    EXPECT_TRUE(channel.entries.empty());
}

TEST_F(PostingTest, CommissionCases) {
    // Each case names itself for SCOPED_TRACE, edits the parsed sale before posting, and lists
    // only the ticket-row columns it changes. Columns a case does not list are left unchecked.
    struct Case {
        const char* name;
        void (*prepare)(air::ParsedTicket&);
        std::map<std::string, std::string> ticketRow;
    };
    const Case cases[] = {
        {"domestic",
         [](air::ParsedTicket& t) {
             // The domestic case needs all three edits: the carrier, the issue type and the
             // domestic/international marker. Only the route is shortened here.
             t.Aircarriercod = "148";
             t.AirIssueType = air::kDomestic;
             t.AirDomesticorInter = "LY";
             // The route always has twelve cells, and the blank cells after BEN end the route,
             // giving the description TIP-BEN.
             t.AirRouts = {"TIP", "BEN", "", "", "", "", "", "", "", "", "", ""};
         },
         {{"fcagentdvalue", "2"},
          {"vdiscount", "5"},
          {"vdisvalue", "55"},
          {"clientdue", "1293"},
          {"description", "TIP-BEN"}}},
        {"infant",
         [](air::ParsedTicket& t) { t.AirPaxAge = "INF"; },
         {{"paxage", "INF"},
          {"fcagentdvalue", "0"},
          {"fcagentdamount", "0"},
          {"vdiscount", "9"},
          {"clientdue", "1315"}}},
        {"special rate above the office rate",
         [](air::ParsedTicket& t) { t.AirAgentID = "100236"; },
         {{"fcagentdvalue", "12"},
          {"vdiscount", "9"},
          {"vdisvalue", "99"},
          {"clientdue", "1183"},
          {"clientglaccno", "1202036"}}},
        {"no-commission agency",
         [](air::ParsedTicket& t) { t.AirAgentID = "100235"; },
         {{"fcagentdvalue", "0"}, {"vdiscount", "9"}, {"clientdue", "1315"}}},
        {"fixed-amount commission",
         [](air::ParsedTicket& t) {
             // With a fixed amount set and the percentage set to "0", both the agent commission
             // and the vendor discount are zero.
             t.AirFMFixAmount = "20";
             t.AirFMComm = "0";
         },
         {{"fcagentdvalue", "0"}, {"vdiscount", "0"}, {"vdisvalue", "0"}, {"clientdue", "1315"}, {"fmcomm", "0"}}},
        {"carrier 176 off Libyan routes",
         [](air::ParsedTicket& t) {
             t.Aircarriercod = "176";
             t.AirRouts = {"CAI", "DXB", "", "", "", "", "", "", "", "", "", ""};
         },
         // No commission at all: the agent's due is the whole total.
         {{"fcagentdvalue", "0"}, {"vdiscount", "0"}, {"vdisvalue", "0"}, {"clientdue", "1315"}}},
        {"carrier 77 off Libyan routes",
         [](air::ParsedTicket& t) {
             t.Aircarriercod = "077";
             t.AirRouts = {"CAI", "DXB", "", "", "", "", "", "", "", "", "", ""};
         },
         {{"fcagentdvalue", "0"}, {"vdiscount", "0"}, {"clientdue", "1315"}, {"carrier", "077"}}},
        {"carrier 176 through Tripoli keeps its commission",
         [](air::ParsedTicket& t) {
             t.Aircarriercod = "176";
             // The origin is given in lower case, yet the ticket still keeps its 5 percent
             // commission, so the Tripoli check on the route does not depend on letter case.
             t.AirRouts = {"tip", "DXB", "", "", "", "", "", "", "", "", "", ""};
         },
         {{"fcagentdvalue", "5"}, {"vdiscount", "7"}, {"clientdue", "1260"}}},
        {"inactive agency", [](air::ParsedTicket& t) { t.AirAgentID = "100237"; }, {{"clientglaccno", "1201002"}}},
        {"unknown agency", [](air::ParsedTicket& t) { t.AirAgentID = "424242"; }, {{"clientglaccno", "1201001"}}},
        {"unknown airline",
         [](air::ParsedTicket& t) { t.Aircarriercod = "999"; },
         {{"vendglaccno", "0"}, {"fcagentdvalue", "0"}, {"vdiscount", "0"}, {"clientdue", "1315"}}},
        {"booking currency",
         [](air::ParsedTicket& t) { t.AIRPNRCURR = "USD"; },
         {{"xcurr", "USD"}, {"salecurr", "LYD"}}},
        {"short currency", [](air::ParsedTicket& t) { t.AIRPNRCURR = "US"; }, {{"xcurr", "LYD"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is set up again for every case, so no ticket, database row or state carries
        // over from the case before it.
        SetUp();
        c.prepare(state.ticket);
        calculateAndPost();
        expectColumns(row("select * from foreigntrans"), c.ticketRow);
    }
}

TEST_F(PostingTest, DomesticTicketUsesTheDomesticShares) {
    state.ticket.Aircarriercod = "148";
    state.ticket.AirIssueType = air::kDomestic;
    state.ticket.AirDomesticorInter = "LY";
    calculateAndPost();
    // The booked commission texts switch to the domestic shares of 3 and 2. The cashier row shows
    // paidcomm 22, which is 2 percent of 1100.
    EXPECT_EQ(posting.booked().AirOfficeComm.written(), "3");
    EXPECT_EQ(posting.booked().AirAgentComm.written(), "2");
    // tktype becomes 1 for a domestic issue, where it is 0 on the international sale.
    expectColumns(row("select * from foredetails"), {{"tktype", "1"}});
    expectColumns(row("select * from cashier"), {{"officecomm", "11"}, {"paidcomm", "22"}});
}

TEST_F(PostingTest, InactiveAgencyBooksEverythingTo778877) {
    state.ticket.AirAgentID = "100237";
    calculateAndPost();
    // The inactive agency is replaced by the fixed agent id in the booked values themselves, and
    // every table that names the customer follows that id.
    EXPECT_EQ(posting.booked().AirAgentID, "778877");
    expectColumns(row("select * from agentmove"), {{"agentid", "778877"}, {"GenAccno", "1201002"}});
    // The cashier row takes the fallback agent's name along with its account numbers.
    expectColumns(row("select * from cashier"),
                  {{"custid", "778877"}, {"genaccno", "1201002"}, {"agentname", "وكلاء موقوفون"}});
    expectColumns(row("select * from vendorstatment"), {{"Agentid", "1201002"}});
    expectColumns(row("select * from trlist"), {{"customer", "778877"}});
    expectColumns(row("select * from traceop"), {{"more2", "778877"}});
}

TEST_F(PostingTest, DuplicatesAndRefusalsWriteNothing) {
    // Posted twice: the second finds the NW row and leaves the commission texts at "0".
    calculateAndPost();
    // The row count across the ticket's tables is taken after the first post, so the second post
    // must add nothing at all.
    const int rows = rowsOfTicket();
    calculateAndPost();
    EXPECT_EQ(rowsOfTicket(), rows);
    // On the duplicate, the commission texts are set to "0" even though the first post booked 5.
    EXPECT_EQ(posting.booked().AirAgentComm.written(), "0");
    EXPECT_EQ(posting.booked().AirOfficeComm.written(), "0");
    EXPECT_EQ(state.posting.SeqSn, 2);  // the serial number is drawn all the same

    // Voided before: never posted again as new, commission texts untouched.
    SetUp();
    // A bare VO row with the same document number and carrier is enough to block a new posting.
    database->sql("INSERT INTO foreigntrans (docno, status, carrier) VALUES ('1234567890', 'VO', '235');");
    calculateAndPost();
    // Three different tables are summed, so a single stray row in any of them fails the check.
    EXPECT_EQ(count("foretax") + count("agentmove") + count("trlist"), 0);
    // The refusal leaves the booked commission text at the plan's 5 instead of zeroing it.
    EXPECT_EQ(posting.booked().AirAgentComm.written(), "5");

    // An unknown status draws a serial number and writes nothing, without a word.
    SetUp();
    state.ticket.AirTktStatus = "XX";
    calculateAndPost();
    EXPECT_EQ(rowsOfTicket(), 0);
    // The unknown status still uses up serial number 1, yet no row and no message is written.
    EXPECT_EQ(state.posting.SeqSn, 1);
    EXPECT_TRUE(channel.entries.empty());
}

TEST_F(PostingTest, ExcludedCarrierEmptyStatusAndMissingNameStopEarly) {
    state.ticket.Aircarriercod = "368";
    // Carrier 368 stops the unit before any work starts. The genusn count of zero shows that no
    // serial number was drawn.
    EXPECT_EQ(post(), reading::TicketUnit::Ended::Stopped);
    EXPECT_EQ(count("genusn"), 0);  // no serial number drawn

    SetUp();
    state.ticket.AirTktStatus = "";
    // The plan's commission is set to 5 only to show that the empty-status path zeroes it.
    state.plan.AirAgentComm = "5";
    // post() is called directly, without the calculation step, and the single channel entry is the
    // status message.
    post();
    ASSERT_EQ(channel.entries.size(), 1u);
    EXPECT_EQ(channel.entries[0].text, "ادخال غير صحيح لحالة التذكرة");
    EXPECT_EQ(posting.booked().AirAgentComm.written(), "0");
    EXPECT_EQ(count("genusn"), 0);

    SetUp();
    // The channel is cleared so that the one entry counted below comes only from the missing
    // passenger name.
    channel.entries.clear();
    state.ticket.AirPaxName = "";
    calculateAndPost();
    ASSERT_EQ(channel.entries.size(), 1u);
    EXPECT_EQ(channel.entries[0].text, "ادخال غير صحيح");
    EXPECT_EQ(rowsOfTicket(), 0);
}

TEST_F(PostingTest, FailureHalfWayLeavesNoRowAndTheNextTicketPosts) {
    // The office id of the operator is no number: agentmove fails after five tables were written.
    state.ticket.AirPNRIssue = "00X1";
    try {
        calculateAndPost();
        FAIL() << "expected a conversion error";
    } catch (const text::ConversionError& e) {
        // The error text must name the field that failed to convert, so the offending input can be
        // found from the message alone.
        EXPECT_NE(std::string(e.what()).find("AirPNRIssue"), std::string::npos) << e.what();
    }
    // No row remains and no transaction is left open, so everything written before the failure was
    // rolled back.
    EXPECT_EQ(rowsOfTicket(), 0);
    EXPECT_FALSE(conn.inTransaction());

    // A fresh sale with a new document number posts one row to each checked table, showing that
    // the connection still works after the rollback.
    state.ticket = sale();
    state.ticket.Airtktno = "1234567891";
    calculateAndPost();
    EXPECT_EQ(count("foreigntrans"), 1);
    EXPECT_EQ(count("agentmove"), 1);
    EXPECT_EQ(count("traceop"), 1);
}

TEST(RouteText, JoinsCellsLikeTheAccountingApplicationExpects) {
    using Cells = std::array<std::string, 12>;
    // Filled cells are joined with hyphens. The case with no cells still yields a single hyphen.
    EXPECT_EQ(posting::routeText(Cells{"TIP", "IST", "TIP"}), "TIP-IST-TIP");
    EXPECT_EQ(posting::routeText(Cells{"TIP", "IST"}), "TIP-IST");
    EXPECT_EQ(posting::routeText(Cells{}), "-");
    // A blank cell between two codes changes where the hyphen goes, and this output is pinned
    // exactly as the accounting application reads it.
    EXPECT_EQ(posting::routeText(Cells{"TIP", "", "IST"}), "TIPIST-");
    // routeJoined concatenates the cells with no separator, which is the form stored in
    // agentmove.routex.
    EXPECT_EQ(posting::routeJoined(Cells{"TIP", "IST", "TIP"}), "TIPISTTIP");
}
