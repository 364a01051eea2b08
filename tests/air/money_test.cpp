// Money converted once where it is cut: the values posting reckons with are the ones the texts
// always gave, and sums of them are exact.
#include "air/money.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "air/extraction.hpp"
#include "text/conversion_error.hpp"
#include "text/numbers.hpp"

using namespace varnok;
using namespace varnok::air;

namespace {

bool sameBits(long double a, long double b) {
    // The 80-bit value without the padding bytes, which hold anything.
    return std::memcmp(&a, &b, 10) == 0;
}

}  // namespace

TEST(Money, TakesTheValueTheTextAlwaysGave) {
    // Posted rows stay what they were only if each amount's value is the very one the text's
    // conversion in extended precision gave, to the last bit, and so the double a column takes.
    for (const char* text : {"0",         "0.000",        "27.500",   "  27.500 ", "1.1",          "0.1",      "0.3",
                             "99999.999", "12345.678",    "-3.25",    "+4.5",      ".5",           "5.",       "1E3",
                             "2.5e-2",    "100000000000", "0.000001", "7.1",       "1.5000000000", "00012.340"}) {
        const auto money = Money::parse(text);
        ASSERT_TRUE(money) << text;
        EXPECT_TRUE(sameBits(money->value(), text::toExtended(text))) << text;
        EXPECT_EQ(money->toDouble(), static_cast<double>(text::toExtended(text))) << text;
    }
    // Not an amount: what the old conversion refused, and what no money of a record can be.
    for (const char* text : {"", "   ", "12.5x", "x", "1.2.3", "0x10", "inf", "nan", "1e", "-", ".", "1 000",
                             "0.0000001", "100000000001", "1e12"}) {
        EXPECT_FALSE(Money::parse(text)) << text;
    }
}

TEST(Money, RoundsToThousandthsAsTheBooksFormDoes) {
    for (const long double v :
         {0.0005L, 0.0015L, 0.00049999L, 2.4995L, -2.4995L, 95.0015L, 412.5L, -0.0004L, 1e9L / 7}) {
        const Money m = Money::roundedToThousandths(v);
        EXPECT_EQ(m.fixed(), text::formatAmount(v)) << static_cast<double>(v);
        EXPECT_EQ(fixedAmount(v).get("x"), m);
    }
}

TEST(Money, AFigureThatIsNoAmountFailsWhenReadNamingItsFieldAndPlace) {
    const Amount cut("12.5x", Where{12, 7, 15});
    EXPECT_FALSE(cut.converted());
    try {
        (void)cut.get("AirFare");
        FAIL() << "no error";
    } catch (const text::ConversionError& e) {
        EXPECT_STREQ(e.what(), "line 12, columns 7-15: '12.5x' is not a valid amount (AirFare)");
        EXPECT_EQ(e.field(), "AirFare");
        EXPECT_EQ(e.where(), "line 12, columns 7-15");
    }
    // One the program wrote itself names no place.
    try {
        (void)Amount("").get("AirGrandTotalWOComm");
        FAIL() << "no error";
    } catch (const text::ConversionError& e) {
        EXPECT_STREQ(e.what(), "'' is not a valid amount (AirGrandTotalWOComm)");
    }
}

TEST(Money, ARateIsTheValueItsGeneralTextShows) {
    // A percentage read from a double column: 7.1 is 7.1, not the double's 7.0999999999999996.
    const Rate r = generalRate(7.1);
    EXPECT_EQ(r.written(), "7.1");
    EXPECT_TRUE(sameBits(r.get("rate"), text::toExtended("7.1")));
}

TEST(SaleExtraction, TaxesAreTheExactDifferenceOfTotalAndFare) {
    // 12345.678 less 12345.6 in extended precision is 0.0780000000000003: the taxes, their XT
    // and the rows made of them were a ten-thousand-billionth off. Reckoned in money they are
    // the 0.078 the record says.
    const text::CodePage cp("CP1256");
    const AirFile file(
        "AIR-BLK207\nAMD 0101234567;1/1\nGW\nMUC1A ABC123008;0101\nA-LIBYAN AIRLINES;LN 1481\nB-TTP\n"
        "C-7906/ 0001AHSU-0001AHSU\nD-261210;261212;261212\nG-X  ;;TIPBEN;LY\n"
        "H-001;002OTIP;TRIPOLI INTL     ;BEN;BENGHAZI         ;LN    0102 M M 20DEC1030\n"
        "K-FLYD12345.600;              ;;12345.678  ;;;\n",
        cp);
    ParsedTicket t;
    TicketSlots slots;
    std::vector<std::string> messages;
    recognise(file, t);
    parseSaleHeader(file, t);
    parseSaleBody(file, t, slots, messages);
    EXPECT_EQ(t.AirTOTAX.written(), "0.078");
    EXPECT_EQ(t.Airxt.written(), "0.078");
    EXPECT_EQ(t.Airxt.get("Airxt"), Money::parse("0.078"));
}
