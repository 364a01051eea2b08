// Commission, lookups, cashier and travel-request numbering on their own.
#include <fstream>

#include "db/row_writer.hpp"
#include "posting_fixture.hpp"
#include "support/temp_dir.hpp"
#include "text/conversion_error.hpp"

using varnok::testsupport::PostingTest;
using varnok::testsupport::TempDir;
using namespace varnok;

// Vendor 500 gives the office 9 and the agent 5 abroad, and 6 and 2 at home; agency 100236 has a
// special rate of 7 and 3. Example: an international sale gives the agent 5 and the office 9 − 5 =
// 4, and the total without commission is 412.500 − 350 × 5% = 395.000. The domestic sale expects
// the office at 6 and the agent at 2, not 6 − 2.
TEST_F(PostingTest, CommissionResultingValues) {
    // C = officecomm, A = agentcomm, S = special rate, D = domcomm, DA = domagentcomm.
    database->sql(
        "INSERT INTO vendors (code, officecomm, agentcomm, domcomm, domAgentcomm) VALUES (500, 9, 5, 6, 2);"
        "INSERT INTO spcomm (airlineid, agencyid, agencycomm, agencydomcom) VALUES (500, 100236, 7, 3);");
    // The fields after `fmComm` are the expected results; `fmAfter` is what `AirFMComm` reads
    // after the calculation.
    struct Case {
        const char* name;
        int agent;
        const char* paxAge;
        const char* domestic;
        const char* fixedAmount;
        const char* status;
        const char* fmComm;
        const char* agentComm;
        const char* officeComm;
        const char* withoutComm;
        const char* fmAfter;
    };
    // The refund without an FM percentage expects FM 9, vendor 500's office rate. The empty fixed
    // amount expects the same zeros as the fixed amount of 20.
    const Case cases[] = {
        {"international sale", 100234, "ADT", "TR", "0", "NW", "5", "5", "4", "395.000", "5"},
        {"worked example: special rate", 100236, "ADT", "TR", "0", "NW", "5", "7", "2", "388.000", "5"},
        {"domestic sale", 100234, "ADT", "LY", "0", "NW", "5", "2", "6", "405.500", "5"},
        {"infant, international", 100234, "INF", "TR", "0", "NW", "5", "0", "9", "412.500", "5"},
        {"infant, domestic", 100234, "INF", "LY", "0", "NW", "5", "0", "6", "412.500", "5"},
        {"no-commission agency", 100235, "ADT", "TR", "0", "NW", "5", "0", "9", "412.500", "5"},
        {"fixed amount, international", 100234, "ADT", "TR", "20", "NW", "0", "0", "0", "412.500", "0"},
        {"fixed amount, domestic", 100234, "ADT", "LY", "20", "NW", "0", "2", "6", "405.500", "0"},
        {"empty fixed amount counts as one", 100234, "ADT", "TR", "", "NW", "0", "0", "0", "412.500", "0"},
        {"exchange", 100234, "ADT", "TR", "0", "EX", "5", "0", "9", "412.500", "5"},
        {"exchange, domestic", 100234, "ADT", "LY", "0", "EX", "5", "0", "6", "412.500", "5"},
        {"refund with FM percentage", 100234, "ADT", "TR", "0", "RF", "5", "5", "0", "395.000", "5"},
        {"refund without FM percentage", 100234, "ADT", "TR", "0", "RF", "", "5", "0", "395.000", "9"},
    };
    // Each case edits the shared ticket, so every field that any case changes is set again on each
    // pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& t = state.ticket;
        t.Aircarriercod = "500";
        t.AirAgentID = std::to_string(c.agent);
        t.AirGrandTOT = "412.500";
        t.AirFare = "350.000";
        t.AirPaxAge = c.paxAge;
        t.AirDomesticorInter = c.domestic;
        t.AirFMFixAmount = c.fixedAmount;
        t.AirTktStatus = c.status;
        t.AirFMComm = c.fmComm;
        // Rebuilding the plan from the edited ticket keeps one case's results from carrying into
        // the next.
        settle();
        const auto& plan = state.plan;
        commission.Commission_Calc(t, state.plan);
        EXPECT_EQ(plan.AirAgentComm.written(), c.agentComm);
        EXPECT_EQ(plan.AirOfficeComm.written(), c.officeComm);
        EXPECT_EQ(plan.AirGrandTotalWOComm.written(), c.withoutComm);
        // Every case expects 6, vendor 500's domestic rate, whatever the passenger, status or
        // fixed amount.
        EXPECT_EQ(plan.AirDomesticcomm.written(), "6");
        EXPECT_EQ(plan.AirFMComm.written(), c.fmAfter);
    }
}

TEST_F(PostingTest, CommissionEdgeCases) {
    auto& t = state.ticket;
    auto& plan = state.plan;
    // The lambda sets the plan's agent directly and never calls `settle()`. The plan therefore
    // keeps the previous call's results, which the checks after the throw rely on.
    const auto commissionOf = [&](const char* carrier, const char* agent) {
        t.Aircarriercod = carrier;
        plan.AirAgentID = agent;
        commission.Commission_Calc(t, plan);
    };
    t.AirGrandTOT = "412.500";
    t.AirFare = "350.000";
    // With no rate to apply, both shares are 0 and the total passes through unchanged.
    commissionOf("999", "100234");  // airline without a vendors row
    EXPECT_EQ(plan.AirAgentComm.written(), "0");
    EXPECT_EQ(plan.AirOfficeComm.written(), "0");
    EXPECT_EQ(plan.AirGrandTotalWOComm.written(), "412.500");

    // A special rate above the airline's rate leaves the office a negative share.
    commissionOf("235", "100236");
    // The office share is not held at zero: the agent takes 12 and the office −3.
    EXPECT_EQ(plan.AirAgentComm.written(), "12");
    EXPECT_EQ(plan.AirOfficeComm.written(), "-3");

    // Rounded twice, ties to even: 95.0005 -> 95.000 and 95.0015 -> 95.002.
    database->sql("INSERT INTO vendors (code, officecomm, agentcomm) VALUES (501, 1, 1);");
    // Fare 1.000 at 1% takes off 0.010, so the totals become 95.0005 and 95.0015 before rounding.
    for (const auto& [total, expected] : {std::pair{"95.0105", "95.000"}, std::pair{"95.0115", "95.002"}}) {
        t.AirGrandTOT = total;
        t.AirFare = "1.000";
        commissionOf("501", "100234");
        EXPECT_EQ(plan.AirGrandTotalWOComm.written(), expected) << total;
    }

    // A total that is no number leaves the earlier amount and the percentages set.
    t.AirGrandTOT = "12.5x";
    EXPECT_THROW(commissionOf("235", "100234"), text::ConversionError);
    // The 5 comes from this call's lookup for airline 235, replacing the loop's 1. So the rates
    // are set before the total is converted, while 95.002 is left from the last loop pass.
    EXPECT_EQ(plan.AirAgentComm.written(), "5");
    EXPECT_EQ(plan.AirGrandTotalWOComm.written(), "95.002");
}

TEST_F(PostingTest, TravelRequestNumbers) {
    // The next number is the largest stored plus one, padded to six digits. With an empty table it
    // is 000001, and 999999 widens to 1000000 rather than wrapping.
    EXPECT_EQ(cashier.Get_TR(), "000001");
    database->sql("INSERT INTO trsn VALUES (41);");
    EXPECT_EQ(cashier.Get_TR(), "000042");
    database->sql("INSERT INTO trsn VALUES (999999);");
    EXPECT_EQ(cashier.Get_TR(), "1000000");
    // The lock is released: other tables are usable on the same connection.
    EXPECT_EQ(count("agencies"), 7);

    // Two tickets of one file record the same number twice.
    cashier.Update_TR(42);
    // `Update_TR` adds a row on each call, with no check for an existing number.
    cashier.Update_TR(42);
    EXPECT_EQ(db::Query(conn, "select count(*) as n from trsn where trsn = 42").open()->integer("n"), 2);
}

TEST_F(PostingTest, FailedNumberingNeverLeavesTheConnectionLocked) {
    // With `trsn` renamed away, `Get_TR` throws. The later count on another table succeeds only if
    // the connection left no table lock behind.
    database->sql("RENAME TABLE trsn TO trsn_away;");
    EXPECT_THROW(cashier.Get_TR(), db::Error);
    database->sql("RENAME TABLE trsn_away TO trsn;");
    EXPECT_EQ(count("agencies"), 7);  // fails with "not locked with LOCK TABLES" if the lock stayed
}

TEST_F(PostingTest, CashierLineAndTravelRequestLine) {
    posting::CashierLine line;
    line.xdate = text::Date{2026, 12, 12};
    line.custid = 100234;
    line.airlineid = 235;
    line.status = "1";
    line.total = 123.5;
    line.docno = "1234567890";
    // The due amount copies the total, and the time comes from the fixture's fixed clock.
    cashier.insert_into_cashier(line);
    expectColumns(row("select * from cashier"), {{"total", "123.5"},
                                                 {"dueamount", "123.5"},
                                                 {"invstatus", "0"},
                                                 {"xtime", "09:15:30"},
                                                 {"cashierid", "00"},
                                                 {"extstatus", "0"}});
    line.status = "one";
    // A status that is not a number throws before anything is written.
    EXPECT_THROW(cashier.insert_into_cashier(line), text::ConversionError);
    EXPECT_THROW(cashier.Insert_In_TRList(text::Date{2026, 12, 12}, "0000x1", "New Ticket", "AH", "235", "1", "1", 1),
                 text::ConversionError);
    // Only the first cashier line exists, so neither failed conversion left a row in either table.
    EXPECT_EQ(count("cashier") + count("trlist"), 1);
}

TEST_F(PostingTest, OperatorOfficeAndAgencyName) {
    // An unknown sign yields 0 rather than an error.
    EXPECT_EQ(lookups.Get_OfficeID("AH"), 1);  // operators wins over login
    EXPECT_EQ(lookups.Get_OfficeID("RB"), 3);
    EXPECT_EQ(lookups.Get_OfficeID("ZZ"), 0);
    auto& plan = state.plan;
    plan.AirAgentGenAccNo = "earlier";
    // The padded id still matches 100234, which sets both the name and the account.
    lookups.Get_AgencyName(" 100234 ", plan);
    EXPECT_EQ(plan.AirAgentName, "مكتب النخيل للسفر");
    EXPECT_EQ(plan.AirAgentGenAccNo, "1202034");
    // An unknown agency has no name, and the plan keeps the account it had.
    lookups.Get_AgencyName("424242", plan);
    EXPECT_EQ(plan.AirAgentName, "");
    EXPECT_EQ(plan.AirAgentGenAccNo, "1202034");
    // A non-numeric id throws instead of matching no agency.
    EXPECT_THROW(lookups.Get_AgencyName("abc", plan), text::ConversionError);
}

TEST_F(PostingTest, SubAgentTakesTheTicketAndAsksForACopyOfTheFile) {
    TempDir air;
    TempDir agent;
    // The stale copy in the agent's folder shows below that `IS_Subagent` only records a request
    // and copies nothing.
    const auto file = air.write("AIR0042.AIR", "first");
    std::ofstream(agent.path() / "AIR0042.AIR") << "stale";
    state.settings.GenAirFilePath = air.path().string() + "/";
    state.settings.GenAgentFilesPath = "company folder";
    state.file.Currentfilename = "AIR0042.AIR";
    database->sql(
        "INSERT INTO subagent (userid, usersign, rizft, agentpath) VALUES ('NP', 'NP', '100236', ''), "
        "('GH', 'GH', '777', '/no/such/folder');");
    {
        // Bound, not spliced: a Windows folder's backslashes would be escapes in SQL text.
        db::Query sub(conn,
                      "INSERT INTO subagent (userid, usersign, rizft, agentpath) VALUES ('SG01', 'SG', '100236', "
                      ":folder)");
        sub.setText("folder", agent.path().string());
        sub.execute();
    }
    auto& t = state.plan;
    // Operator SG belongs to agency 100236, so the plan's agent id, account and name switch to
    // that agency, and one copy request is appended with SG's folder and sign.
    lookups.IS_Subagent("SG", t);
    EXPECT_EQ(t.AirAgentID, "100236");
    EXPECT_EQ(t.AirAgentAccno, "1202036");
    EXPECT_EQ(t.AirAgentName, "Sahara Gate Travel");
    // Settling asks for the copy; the reader makes it. The company's own folder stays its own.
    ASSERT_EQ(t.copies.size(), 1U);
    EXPECT_EQ(t.copies[0].folder, agent.path().string());
    EXPECT_EQ(t.copies[0].sign, "SG");
    EXPECT_EQ(state.settings.GenAgentFilesPath, "company folder");
    std::ifstream copy(agent.path() / "AIR0042.AIR");
    std::string content;
    copy >> content;
    EXPECT_EQ(content, "stale");

    // Each sub-agent sign appends a request, even when its folder is empty.
    lookups.IS_Subagent("NP", t);  // empty folder: the id changes, the copy asked for has no folder
    ASSERT_EQ(t.copies.size(), 2U);
    EXPECT_EQ(t.copies[1].folder, "");
    // Agency 777 has no row, so only the id changes and the name stays from the previous switch.
    // This call's request brings the list to three entries.
    lookups.IS_Subagent("GH", t);  // unknown agency and a missing folder: id only, no error
    EXPECT_EQ(t.AirAgentID, "777");
    EXPECT_EQ(t.AirAgentName, "Sahara Gate Travel");
    t.AirAgentID = "100234";
    // AH is not in `subagent`, and the unchanged count of three shows that it adds no copy
    // request.
    lookups.IS_Subagent("AH", t);  // the office's own operator: nothing changes
    EXPECT_EQ(t.AirAgentID, "100234");
    EXPECT_EQ(t.copies.size(), 3U);
}

TEST(RowWriterNames, ANameThatIsNoPlainNameNeverReachesTheServer) {
    // No server behind this connection: the check must come before any statement is sent.
    db::Connection nowhere("nowhere", db::ConnectionSettings{});
    // The cases cover a statement separator in the table, a closing parenthesis and comment in the
    // column, an empty table name and a column starting with a digit.
    const std::pair<const char*, const char*> cases[] = {{"cashier; drop table cashier", "docno"},
                                                         {"cashier", "docno) values (1); --"},
                                                         {"", "docno"},
                                                         {"cashier", "1docno"}};
    for (const auto& [table, column] : cases) {
        SCOPED_TRACE(std::string(table) + " / " + column);
        db::RowWriter w(table);
        w.text(column, "x");
        // Each bad name must throw `std::logic_error` from `insert`, since the connection has no
        // server to reach.
        EXPECT_THROW(w.insert(nowhere), std::logic_error);
    }
}
