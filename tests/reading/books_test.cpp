// Any agency's books: its own currency in every currency column, its own country's
// itineraries domestic. The defaults are the books the rules were written for.
#include "nothing_lost.hpp"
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
// dollar fare with a dinar equivalent. Pounds have two decimals, and the amounts are read as
// the record writes them.
TEST_F(ReaderTest, ABritishAgencyReadsAForeignFareWithItsPoundEquivalent) {
    start("settle_seconds = 0\ncurrency = \"GBP\"\nhome_country = \"GB\"\n");
    drop(1, "sale_gbp_usd_fare.AIR");
    const auto r = readOnce();
    ASSERT_EQ(r.result, Result::Read) << app::describe(r);
    expectColumns(row("select xcurr, salecurr, fcrvendprice from foreigntrans where docno = '1234567892'"),
                  {{"xcurr", "GBP"}, {"salecurr", "GBP"}, {"fcrvendprice", "1100"}});
    // Libya's own tax is a foreign one to a British agency: it goes with the other taxes.
    EXPECT_EQ(count("foretax where docno = '1234567892' and yr = 27.5 and libya = 0 and xt = 180 and fare = 1100"), 1);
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

// A pilgrim group's booking in three pages, one file each: every ticket of every page is posted
// once, each at its own page's fare.
TEST_F(ReaderTest, AGroupBookingInPagesPostsEveryTicketOfEveryPageOnce) {
    start("settle_seconds = 0\n");
    const char* pages[] = {"group_page_1_of_3.AIR", "group_page_2_of_3.AIR", "group_page_3_of_3.AIR"};
    const int tickets[] = {2, 2, 1};
    for (int n = 1; n <= 3; ++n) {
        drop(n, pages[n - 1]);
        const auto r = readOnce();
        EXPECT_EQ(r.result, Result::Read) << pages[n - 1] << ": " << app::describe(r);
        EXPECT_EQ(r.ticketsPosted, tickets[n - 1]) << pages[n - 1];
    }
    EXPECT_EQ(count("foreigntrans"), 5);
    EXPECT_EQ(count("(select docno from foreigntrans group by docno having count(*) > 1) d"), 0);
    EXPECT_EQ(count("foreigntrans where fcrvendprice = 1100"), 4);
    expectColumns(row("select fcrvendprice, paxname from foreigntrans where docno = '3100000005'"),
                  {{"fcrvendprice", "825"}, {"paxname", "ALFITURI/YUSUF MSTR(CHD)"}});
    EXPECT_EQ(count("airfilestkt"), 5);
    EXPECT_EQ(count("traceop where Operation = 'Reader Error'"), 0);
}

// Agencies elsewhere, each with its own currency and country: the new taxes of an exchange are
// found in the books' currency, and the home country's own tax takes the column the rules give
// Libya's. Every amount of the rows is checked.
TEST_F(ReaderTest, EachAgencysTaxesAreFoundInItsOwnCurrencyAndCountry) {
    struct Case {
        const char* fixture;
        const char* currency;
        const char* country;
        const char* docno;
        // foreigntrans: the fare, the total; foretax: fare, yq, yr, libya, xt (an exchange books
        // its new taxes in xt and the home tax's flag in libya, never the old taxes' yq and yr)
        const char *fare, *total, *taxFare, *yq, *yr, *libya, *xt;
    };
    const Case cases[] = {
        // 82 collected, 25 of it the new RF penalty: the fare is 57. Kuwait's tax was paid before.
        {"sale_kwd_reissue_new_tax.AIR", "KWD", "KW", "1234567901", "57", "82", "57", "0", "0", "0", "25"},
        // Kuwait's own tax of 5 in the libya column, the rest of the taxes in xt.
        {"sale_kwd_home_tax.AIR", "KWD", "KW", "1234567902", "95.5", "115.25", "95.5", "9.75", "0", "5", "5"},
        // The new UA tax is flagged as the home tax is on an exchange (1), the rest in xt.
        {"sale_uah_exchange.AIR", "UAH", "UA", "1234567903", "1500", "2000", "1500", "0", "0", "1", "499"},
        // Air Passenger Duty paid on the original ticket: not due again.
        {"sale_gbp_exchange.AIR", "GBP", "GB", "1234567904", "120", "150", "120", "0", "0", "0", "30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // A fresh start (the books afresh, the sequence from 1) with the agency's settings.
        start(std::string("settle_seconds = 0\ncurrency = \"") + c.currency + "\"\nhome_country = \"" + c.country +
              "\"\n");
        drop(1, c.fixture);
        const auto r = readOnce();
        ASSERT_EQ(r.result, Result::Read) << app::describe(r);
        const std::string ticket = std::string(" where docno = '") + c.docno + "'";
        expectColumns(row("select fcrvendprice, salecurr, xcurr from foreigntrans" + ticket),
                      {{"fcrvendprice", c.fare}, {"salecurr", c.currency}, {"xcurr", c.currency}});
        expectColumns(row("select grandtot from agentmove" + ticket), {{"grandtot", c.total}});
        expectColumns(row("select fare, yq, yr, libya, xt from foretax" + ticket),
                      {{"fare", c.taxFare}, {"yq", c.yq}, {"yr", c.yr}, {"libya", c.libya}, {"xt", c.xt}});
        EXPECT_EQ(count("traceop where Operation = 'Reader Error'"), 0);
    }
}

// The two lists of the rules, as an agency sets them: the carriers it books elsewhere, and its
// home airports for the commission rule of carriers 077 and 176, which an empty list turns off.
TEST_F(ReaderTest, ExcludedCarriersAndHomeAirportsAreTheAgencysOwn) {
    // Turkish Airlines (235) booked elsewhere: the read ends without posting.
    start("settle_seconds = 0\nexcluded_carriers = [\"235\"]\n");
    drop(1, "sale_one_pax_intl.AIR");
    EXPECT_EQ(readOnce().result, Result::Stopped);
    EXPECT_EQ(count("foreigntrans"), 0);
    // And with no carriers excluded, one of the default list is posted like any other.
    start("settle_seconds = 0\nexcluded_carriers = []\n");
    std::string content = testsupport::fixtureText("sale_one_pax_intl.AIR");
    content.replace(content.find("T-K235"), 6, "T-K368");
    content.replace(content.find("TK 2350"), 7, "XY 3680");
    air.write("AIR0001.AIR", content);
    EXPECT_EQ(readOnce().result, Result::Read);
    EXPECT_EQ(count("foreigntrans where docno = '1234567890'"), 1);
}
