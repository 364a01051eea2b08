// A posting scenario: reference rows in a fresh database, a parsed ticket, and the real
// posting objects writing into the private server.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "air/extraction.hpp"
#include "core/ticket_rows.hpp"
#include "db/query.hpp"
#include "posting/commission.hpp"
#include "posting/posting.hpp"
#include "reading/ticket_unit.hpp"
#include "support/reference_rows.hpp"
#include "support/test_database.hpp"
#include "text/numbers.hpp"

namespace varnok::testsupport {

class PostingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { database = TestDatabase::forSuite("posting"); }
    static void TearDownTestSuite() {
        delete database;
        database = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(database, nullptr) << "the suite's database could not be set up";
        database->sql(kReferenceRows);
        auto& s = state.settings;
        s.GenCompID = 7;
        s.GenNOFTGLAccNo = "1201001";
        s.GenInactiveGLAccNo = "1201002";
        s.GenisExZero = 1;
        s.GenFlag = "0";
        state.file.NextairFile = 42;
        state.ticket = sale();
        state.plan = {};
        settle();
    }

    // An international new ticket as the sale reader leaves it, before the commission.
    static air::ParsedTicket sale() {
        air::ParsedTicket t;
        t.Aircarriercod = "235";
        t.Airtktno = "1234567890";
        t.AirTktStatus = "NW";
        t.AirPaxName = "BENALI/AHMED MR";
        t.AirPaxAge = "ADT";
        t.AirFare = "1100.000";
        t.AirGrandTOT = "1315.000";
        t.AirTOTAX = "215";
        t.AirWV = "   2.500 ";
        t.AirYR = "  27.500 ";
        t.AirYQ = "   5.000 ";
        t.AirLY = "  10.000 ";
        t.AirCP = "0.000";
        t.Airxt = "170";
        t.AirRouts = {"TIP", "IST", "TIP", "", "", "", "", "", "", "", "", ""};
        t.AirR[0] = "TIP";
        t.AirIssueDate = "12/12/2026";
        t.AirFlightDate = "15/12/2026";
        t.AirEventDate = "15/12/2026";
        t.AirFlightNo = "0652";
        t.AirtktClass = "Y";
        t.AirPNR = "TKQ7XA";
        t.AirPNRIssue = "0001";
        t.AirPNRIssueSign = "AH";
        t.AirIssueType = air::kInternational;
        t.AirDomesticorInter = "TR";
        t.AirtktPorElectronic = air::kElectronic;
        t.AirAgentID = "100234";
        t.AirAgentAccno = "1202034";
        t.AirAgentName = "مكتب النخيل للسفر";
        t.AirFMComm = "5";
        t.AirFMFixAmount = "0";
        t.AirExTax = "0.000";
        return t;
    }

    // The plan of the ticket in hand as the reader's lookups leave it before the commission:
    // the agency's account, the operator's office and the travel-request number.
    void settle(const std::string& travelRequest = "000042") {
        air::CarryOver carried;
        carried.AirAgentGenAccNo = "1202034";
        state.plan = core::PostingPlan::startingFrom(state.ticket, carried);
        state.plan.GenOfficeID = 1;
        state.plan.GenTr = travelRequest;
    }

    // The reader's hand-over: the plan, the commission for the ticket's airline and agent, then posting.
    void calculateAndPost() {
        settle();
        commission.Commission_Calc(state.ticket, state.plan);
        post();
    }

    // The ticket in hand posted in its own unit of work, as the operator's hidden button does.
    reading::TicketUnit::Ended post() { return reading::postInHand(conn, trace, state.posting, posting); }

    std::optional<db::Row> row(const std::string& sql) { return db::Query(conn, sql).open(); }
    int count(const std::string& table) {
        return db::Query(conn, "select count(*) as n from " + table).open()->integer("n");
    }
    int rowsOfTicket() {
        int n = 0;
        for (const char* table : {"foreigntrans", "foretax", "foredetails", "vendorstatment", "agentmove", "cashier",
                                  "trlist", "trsn", "traceop"}) {
            n += count(table);
        }
        return n;
    }
    // Compares the named columns of a row as the program reads them back as text.
    static void expectColumns(const std::optional<db::Row>& r, const std::map<std::string, std::string>& expected) {
        ASSERT_TRUE(r) << "no row";
        for (const auto& [column, value] : expected) EXPECT_EQ(r->text(column), value) << "column " << column;
    }

    static TestDatabase* database;
    db::Connection conn{"MyConnection1", database != nullptr ? database->settings() : db::ConnectionSettings{}};
    core::ReaderState state;
    core::RecordingChannel channel;
    core::FixedClock clock{text::DateTime{{2026, 12, 13}, {9, 15, 30}}};
    trace::OperationTrace trace{conn, state.settings, clock};
    core::TicketRows lookedUp;
    posting::AgencyLookups lookups{lookedUp, conn, conn};
    posting::Commission commission{state, lookedUp, conn};
    posting::CashierAndTravelRequests cashier{state, conn, clock};
    posting::Posting posting{state, lookedUp, conn, lookups, cashier, trace, channel, clock};
};

inline TestDatabase* PostingTest::database = nullptr;

}  // namespace varnok::testsupport
