// Extraction rules that the fixture files do not show on their own: small files built for
// one rule each.
#include "air/extraction.hpp"

#include <gtest/gtest.h>

#include "text/conversion_error.hpp"

using namespace varnok;
using namespace varnok::air;

namespace {

// One CP1256 code page is shared by every file built here.
const text::CodePage kCp1256("CP1256");

// A sale whose header lines are fixed and whose lines from 10 on are given.
AirFile sale(const std::vector<std::string>& tail, const std::string& dLine = "D-261210;261212;261212") {
    std::string s =
        "AIR-BLK207\nAMD 0101234567;1/1\nGW\nMUC1A ABC123008;0101\nA-LIBYAN AIRLINES;LN 1481\nB-TTP\n"
        "C-7906/ 0001AHSU-0001AHSU\n" +
        dLine + "\nG-X  ;;TIPBEN;LY\n";
    for (const auto& l : tail) s += l + "\n";
    return AirFile(s, kCp1256);
}

std::string h(const std::string& day, const std::string& month) {
    // Only the day and the month vary, at fixed columns just before the time "1030".
    return "H-001;002OTIP;TRIPOLI INTL     ;BEN;BENGHAZI         ;LN    0102 M M " + day + month + "1030";
}

// Runs recognition, the header and the body in that order on one ticket; messages are collected
// and then dropped.
ParsedTicket parsed(const AirFile& file, TicketSlots& slots) {
    ParsedTicket t;
    recognise(file, t);
    parseSaleHeader(file, t);
    std::vector<std::string> messages;
    parseSaleBody(file, t, slots, messages);
    return t;
}

}  // namespace

TEST(SaleExtraction, FirstFlightYearFollowsTheIssueDate) {
    struct Case {
        std::string dLine, day, month, expected;
    };
    // In these cases a January flight after a December issue moves to 2027. Against
    // D-261201;261203, "02 DEC" stays in 2026 but "01 DEC" moves to 2027. A lower-case month finds
    // no digits and leaves "15//2026", and 31 FEB is not checked.
    for (const Case& c : {Case{"D-261220;261228;261228", "05", "JAN", "05/01/2027"},  // December issue, January flight
                          Case{"D-261201;261203;261203", "20", "DEC", "20/12/2026"},
                          Case{"D-261201;261203;261203", "02", "DEC", "02/12/2026"},  // a day before the issue
                          Case{"D-261201;261203;261203", "01", "DEC", "01/12/2027"},
                          Case{"D-240101;240228;240228", "29", "FEB", "29/02/2024"},
                          Case{"D-261201;261203;261203", "15", "dec", "15//2026"},  // not a date: the rule's text
                          Case{"D-261201;261203;261203", "31", "FEB", "31/02/2026"}}) {
        TicketSlots slots;
        const auto t =
            parsed(sale({h(c.day, c.month), "K-FLYD100.000  ;              ;;120.000    ;;;"}, c.dLine), slots);
        EXPECT_EQ(t.AirEventDate, c.expected) << c.dLine << " " << c.day << c.month;
        EXPECT_EQ(t.AirFlightDate, c.expected);
    }
}

TEST(SaleExtraction, ServiceFeesReadTheWholeNumber) {
    struct Case {
        std::string remark;
        double nw, ex, rf;
    };
    // The number after FEENW, FEEEX or FEERF is read in full, with leading blanks allowed and ';'
    // ending it: 1000 stays 1000 and 25.5 stays 25.5. A fee that is not named stays 0.
    for (const Case& c : {Case{"RM*FEENW1000", 1000, 0, 0}, Case{"RM*FEENW 25.5;FEEEX5;", 25.5, 5, 0},
                          Case{"RM*FEERF  7", 0, 0, 7}, Case{"RM*NOFEE", 0, 0, 0}}) {
        TicketSlots slots;
        const auto t =
            parsed(sale({h("20", "DEC"), "K-FLYD100.000  ;              ;;120.000    ;;;", c.remark}), slots);
        EXPECT_EQ(t.GenFeeNW, c.nw) << c.remark;
        EXPECT_EQ(t.GenFeeEX, c.ex) << c.remark;
        EXPECT_EQ(t.GenFeeRF, c.rf) << c.remark;
    }
    TicketSlots slots;
    EXPECT_THROW(parsed(sale({"RM*FEENW ABC"}), slots), text::ConversionError);
}

TEST(SaleExtraction, CommissionLines) {
    struct Case {
        std::string line;
        std::string comm, fixed;
    };
    // A bare number after "M*" or "PP" is a percentage; one led by 'A' or 'a' is a fixed amount.
    // Whichever is not given is written "0".
    for (const Case& c : {Case{"FM*M*5", "5", "0"}, Case{"FM*M*A20;P1", "0", "20"}, Case{"FM*C*a 15.5", "0", "15.5"},
                          Case{"FM*M*20", "20", "0"}, Case{"FMPP7;X", "7", "0"}}) {
        TicketSlots slots;
        const auto t = parsed(sale({h("20", "DEC"), "K-FLYD100.000  ;              ;;120.000    ;;;", c.line}), slots);
        EXPECT_EQ(t.AirFMComm.written(), c.comm) << c.line;
        EXPECT_EQ(t.AirFMFixAmount.written(), c.fixed) << c.line;
    }
}

TEST(SaleExtraction, ExchangeLyTaxFlag) {
    // "LY " marked "O" thirteen positions before it was paid on the original ticket.
    struct Case {
        std::string taxLine;
        std::string ly;
    };
    // An LY tax marked 'O' alone gives 0.000, and any unmarked LY tax gives 1.000, even next to a
    // marked one. Without any LY tax the result is 0.000.
    for (const Case& c : {Case{"KFTR; OLYD  10.000 LY DP;", "0.000"}, Case{"KFTR; LYD  10.000 LY DP;", "1.000"},
                          Case{"KFTR; OLYD  10.000 LY DP; LYD   4.000 LY DP;", "1.000"},
                          Case{"KFTR; LYD   5.000 YQ AC;", "0.000"}, Case{"KF   1.000 LY DP;", "1.000"}}) {
        TicketSlots slots;
        // The FO line makes the ticket an exchange, which the first check confirms before the LY
        // flag is compared.
        const auto t = parsed(
            sale({h("20", "DEC"), "K-FLYD0.000    ;              ;;25.000     ;;;", c.taxLine, "FO148-2000000000TIP"}),
            slots);
        EXPECT_EQ(t.AirTktStatus, "EX");
        EXPECT_EQ(t.AirLY.written(), c.ly) << c.taxLine;
    }
}

TEST(SaleExtraction, SlotsBeyondNineAndSegmentsBeyondElevenAreDropped) {
    std::vector<std::string> tail;
    // Thirteen segments and eleven passenger/ticket pairs go past every limit at once.
    for (int i = 0; i < 13; ++i) tail.push_back(h("20", "DEC"));
    tail.push_back("K-FLYD100.000  ;              ;;120.000    ;;;");
    for (int i = 1; i <= 11; ++i) {
        tail.push_back("I-00" + std::to_string(i) + ";0" + std::to_string(i) + "P" + std::to_string(i) + "/X MR;;");
        tail.push_back("T-K148-20000000" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    }
    TicketSlots slots;
    auto t = parsed(sale(tail), slots);
    EXPECT_EQ(t.AirRouts[10], "TIP");
    // Index 11 keeps the final arrival even though segments beyond eleven are dropped.
    EXPECT_EQ(t.AirRouts[11], "BEN");  // the final arrival keeps the last point
    EXPECT_EQ(slots.airxnames[8], "P9/X MR");
    EXPECT_EQ(slots.counterpax, 12);
    // Slot 9 exists but slot 10 does not; slot 9 gives "20000000"+"0"+"9" = 2000000009.
    EXPECT_FALSE(takeSaleTicket(t, slots, 10));
    EXPECT_TRUE(takeSaleTicket(t, slots, 9));
    EXPECT_EQ(t.Airtktno, "2000000009");
}

TEST(SaleExtraction, ShortFileTellsTheOperatorAndGoesOn) {
    // The file stops at "D-", so there is no fare line.
    const AirFile file(
        std::string("AIR-BLK207\nAMD 0101234567;1/1\nGW\nMUC1A ABC123008;0101\nA-X;LN 1481\nB-TTP\nC-\nD-"), kCp1256);
    ParsedTicket t;
    t.AirR[0] = "OLD";
    TicketSlots slots;
    std::vector<std::string> messages;
    parseSaleHeader(file, t);
    // The body throws, but only after adding one message for the operator; AirR[0] keeps "OLD", so
    // the fields set before the failure are left as they were.
    EXPECT_THROW(parseSaleBody(file, t, slots, messages), text::ConversionError);  // no fare line
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(" error raised, with message : "), std::string::npos);
    EXPECT_EQ(t.AirR[0], "OLD");
}

TEST(VoidExtraction, DatedInTheYearItIsRead) {
    const AirFile file(std::string("AIR-BLK207\nAMD 0101234567;1/1;VOID28DEC;\nGW\nMUC1A\nA-X;LN 1481\n") +
                           "C-7906/ 0001AHSU-0001MKSU\nI-001;01A/B MR;;\nT-K148-2000000001\n",
                       kCp1256);
    ParsedTicket t;
    // A refund year from an earlier read is ignored; the void's 28DEC is dated in 2027, the year
    // of the read date.
    t.AirRefundYear = "25";  // a refund read last year must not date this void
    TicketSlots slots;
    parseVoid(file, t, slots, text::Date{2027, 1, 2});
    EXPECT_EQ(t.AirEventDate, "28/12/2027");
    EXPECT_EQ(t.Airusersign, "MK");
    EXPECT_EQ(t.AirPNR, "");

    // Without a sixth line the sign of the previous read stays.
    const AirFile shortVoid(std::string("AIR-BLK207\nAMD 0101234567;1/1;VOID05MAR;\n"), kCp1256);
    parseVoid(shortVoid, t, slots, text::Date{2027, 1, 2});
    EXPECT_EQ(t.Airusersign, "MK");
    EXPECT_EQ(t.Airtktno, "");
}

TEST(RefundExtraction, WithoutRefundLineOrXtTheFirstLinesStandIn) {
    const AirFile file(
        std::string("AIR-BLK;A;B;C;D;E;F;G;1;2;3;\nAMD 0101234567;1/1;    05MAR;\nGW\nMUC1A\nR-148-200;\n"), kCp1256);
    ParsedTicket t;
    TicketSlots slots;
    // Line 1 becomes the refund line; without an "XT" mark nothing was refunded, and the
    // refund has no total (the reader flags it rather than booking a cut of line 1).
    EXPECT_NO_THROW(parseRefund(file, t, slots, text::Date{2026, 3, 6}));
    EXPECT_EQ(t.AirGrandTOT.written(), "");
    EXPECT_EQ(t.Aircarriercod, "148");
    EXPECT_EQ(t.Airtktno, "200");
    EXPECT_EQ(t.AirEventDate, "05/03/2026");  // no refund year read yet: this year's
}
