// A void voids every ticket it lists, each in a unit of its own: a ticket it left out would stay
// sold and billed.
#include "nothing_lost.hpp"

using namespace varnok;
using Result = reading::ReadOutcome::Result;
using testsupport::ReaderTest;

// Two of a family's three tickets voided: both are zero in every table and marked VO, the third
// stays sold and billed, and each has its registration and its trace row.
TEST_F(ReaderTest, AVoidOfTwoOfAFamilysThreeTicketsVoidsBothAndLeavesTheThird) {
    const auto due = [this](const std::string& ticket, const char* status) {
        return row("select clientdue from foreigntrans where docno = '" + ticket + "' and status = '" + status + "'")
            ->real("clientdue");
    };
    drop(1, "sale_family_domestic.AIR");
    drop(2, "void_family_two_of_three.AIR");
    ASSERT_EQ(readOnce().ticketsPosted, 3);
    const double third = due("2000000003", "NW");
    const auto read = readOnce();
    EXPECT_EQ(read.result, Result::Read) << app::describe(read);
    EXPECT_EQ(read.ticketsPosted, 2);
    for (const char* voided : {"2000000001", "2000000002"}) {
        SCOPED_TRACE(voided);
        const std::string ticket = voided;
        EXPECT_EQ(count("foreigntrans where docno = '" + ticket + "' and status = 'VO' and clientdue = 0"), 1);
        EXPECT_EQ(count("foretax where docno = '" + ticket + "' and status = 'VO'"), 1);
        EXPECT_EQ(count("agentmove where DocNo = '" + ticket + "' and Status = 'VO' and debit = 0"), 1);
        EXPECT_EQ(count("airfilestkt where fileno = '2' and tktno = '" + ticket + "' and status = 'VO'"), 1);
        EXPECT_EQ(count("traceop where Operation = 'Reader Voiding Procedure' and Details = '148-" + ticket + "'"), 1);
    }
    EXPECT_EQ(due("2000000003", "NW"), third);
    EXPECT_GT(third, 0);
    EXPECT_EQ(count("traceop where Operation = 'Reader Error'"), 0);
    EXPECT_EQ(count("airfileseqsn where airfileid = 2"), 1);
}

// A void whose second ticket was never posted here: the first is voided as a sale in the books,
// the second as the rules void a ticket that is not (a zero cashier line and a travel request).
TEST_F(ReaderTest, AVoidWhoseSecondTicketIsNotInTheBooksVoidsItAsAnUnknownTicket) {
    database->sql(
        "INSERT INTO foreigntrans (srvscode, carrier, vendglaccno, docno, status, fcrvendprice, clientdue, "
        "description) VALUES ('1', '148', 2101148, '2000000001', 'NW', 300, 342, 'Ticket');");
    drop(1, "void_two_tickets.AIR");
    const auto read = readOnce();
    EXPECT_EQ(read.result, Result::Read) << app::describe(read);
    EXPECT_EQ(read.ticketsPosted, 2);
    EXPECT_EQ(count("foreigntrans where docno = '2000000001' and status = 'VO' and clientdue = 0"), 1);
    EXPECT_EQ(count("traceop where Operation = 'Void Ticket' and Details = '148-2000000001'"), 1);
    db::Query unknown(conn, "select count(*) as n from traceop where Operation = :step and Details = '148-2000000002'");
    unknown.setText("step", "الغاء تذكرة");  // bound: the books keep it in their code page
    EXPECT_EQ(unknown.open()->integer("n"), 1);
    EXPECT_EQ(count("cashier where docno = '2000000002' and total = 0"), 1);
    EXPECT_EQ(count("trlist"), 1);  // one travel request for the file, used by the unknown ticket
}
