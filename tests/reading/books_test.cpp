// Any agency's books: its own currency in every currency column, its own country's
// itineraries domestic. The defaults are the books the rules were written for.
#include "reader_fixture.hpp"

using namespace varnok;
using Result = reading::ReadOutcome::Result;
using testsupport::ReaderTest;

TEST_F(ReaderTest, AKuwaitiAgencysBooksAreKeptInDinarsOfKuwaitWithItsOwnDomesticFlights) {
    start("settle_seconds = 0\ncurrency = \"KWD\"\nhome_country = \"KW\"\n");
    const char* files[] = {"sale_total_in_kwd.AIR", "sale_kwd_domestic.AIR", "sale_kwd_exchange.AIR", "refund_kwd.AIR"};
    for (int n = 1; n <= 4; ++n) {
        drop(n, files[n - 1]);
        const auto r = readOnce();
        EXPECT_EQ(r.result, Result::Read) << files[n - 1] << ": " << app::describe(r);
        EXPECT_EQ(r.ticketsPosted, 1) << files[n - 1];
    }
    EXPECT_EQ(count("foreigntrans"), 4);
    EXPECT_EQ(count("foreigntrans where xcurr <> 'KWD' or salecurr <> 'KWD'"), 0);
    EXPECT_EQ(count("agentmove where xcurr <> 'KWD'"), 0);
    EXPECT_EQ(count("vendorstatment where xcurr is not null and xcurr <> 'KWD'"), 0);
    EXPECT_GE(count("agentmove"), 4);
    // Kuwait to Kuwait is domestic here, Tripoli to Istanbul is not.
    expectColumns(row("select tktype from foredetails where docno = '1234567891'"), {{"tktype", "1"}});
    expectColumns(row("select tktype from foredetails where docno = '1234567890' and Status = 'NW'"),
                  {{"tktype", "0"}});
    // and earns the domestic commission: Turkish Airlines pays agents 5 % abroad, 0 % at home.
    const auto abroad = row("select fcagentdvalue from foreigntrans where docno = '1234567890' and status = 'NW'");
    const auto home = row("select fcagentdvalue from foreigntrans where docno = '1234567891'");
    ASSERT_TRUE(abroad && home);
    EXPECT_EQ(abroad->text("fcagentdvalue"), "5");
    EXPECT_EQ(home->text("fcagentdvalue"), "0");
    EXPECT_EQ(count("traceop where Operation = 'Reader Error'"), 0);
}

// A British agency: a fare in dollars with its pound equivalent is read as an LYD agency's
// dollar fare with a dinar equivalent.
TEST_F(ReaderTest, ABritishAgencyReadsAForeignFareWithItsPoundEquivalent) {
    start("settle_seconds = 0\ncurrency = \"GBP\"\nhome_country = \"GB\"\n");
    drop(1, "sale_gbp_usd_fare.AIR");
    const auto r = readOnce();
    ASSERT_EQ(r.result, Result::Read) << app::describe(r);
    expectColumns(row("select xcurr, salecurr, fcrvendprice from foreigntrans where docno = '1234567892'"),
                  {{"xcurr", "GBP"}, {"salecurr", "GBP"}, {"fcrvendprice", "1100"}});
}

// The defaults keep the books as they were: a Kuwaiti total is flagged, never posted as dinars.
TEST_F(ReaderTest, WithTheDefaultBooksAnotherCurrencyIsStillFlagged) {
    drop(1, "sale_total_in_kwd.AIR");
    const auto r = readOnce();
    EXPECT_EQ(r.result, Result::Failed);
    EXPECT_NE(r.error.find("the books are kept in LYD"), std::string::npos) << r.error;
    drop(2, "sale_one_pax_intl.AIR");
    EXPECT_EQ(readOnce().result, Result::Read);
    EXPECT_EQ(count("foreigntrans where xcurr = 'LYD' and salecurr = 'LYD'"), 1);
}
