// Records damaged on the way, as an auditor found them posted: each is flagged, naming the line
// (and the figures on both sides), where it used to be posted with a wrong value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "air/parse_file.hpp"
#include "support/fixtures.hpp"

using namespace varnok;
using namespace varnok::air;

namespace {

// One CP1256 code page is shared by all records read here.
const text::CodePage kCp1256("CP1256");

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Only the first match is replaced. A match that is missing fails the test without stopping it
    // and returns the text unchanged, so a fixture that no longer holds the text cannot pass as
    // undamaged.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "the fixture has no '" << from << "'";
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Lines a and b (1-based) change places.
std::string swapped(const std::string& text, std::size_t a, std::size_t b) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each piece keeps its '\n' and any '\r' before it, so rejoining restores CRLF exactly. Text
    // after the last '\n' is not kept. a and b must both be within the lines found.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start + 1));
    }
    std::swap(lines[a - 1], lines[b - 1]);
    std::string out;
    for (const auto& l : lines) out += l;
    return out;
}

ParsedFile parsed(const std::string& bytes, const std::string& currency = "LYD") {
    ReadContext context;
    // Each record is read against the same date, carried sign and books' currency, so a flag
    // depends only on the record's bytes.
    context.today = text::Date{2026, 12, 20};
    context.books.currency = currency;
    context.carried.Airusersign = "ZZ";
    return parseFile(AirFile(bytes, kCp1256), context);
}

// The placeholder lets a failure message print something when no flag was raised; only the first
// flag is ever checked.
std::string firstFlag(const ParsedFile& p) { return p.flags.empty() ? "(no flag)" : p.flags.front().reason; }

}  // namespace

TEST(DamagedRecord, IsFlaggedNamingTheLineAndBothFigures) {
    const std::string sale = testsupport::fixtureText("sale_one_pax_intl.AIR");
    const std::string reissue = testsupport::fixtureText("sale_reissue_kftr.AIR");
    const std::string refund = testsupport::fixtureText("refund_with_canx.AIR");
    struct Case {
        const char* what;
        std::string record;
        std::string currency;
        // These are plain substrings, so a case checks the line, the columns and the figures
        // without depending on the rest of the wording.
        std::vector<std::string> said;  // each part must be in the first flag
    };
    // The figures come from the fixtures. The sale's taxes are 27.5+5+10+2.5+170 = 215 and its
    // total is 1100+215 = 1315, so 1815 must be flagged naming both sides. The refund's total is
    // 1100+215−50 (the CP charge) = 1265, so 1865 is flagged. The run-on ticket has 10+5000 = 5010
    // digits, starting after the seven characters "T-K235-" and so covering columns 8 to 5017.
    const Case cases[] = {
        {"a sale's total raised, its listed taxes as they were",
         replaced(sale, "LYD1315.000   LYD1315.000", "LYD1815.000   LYD1815.000"),
         "LYD",
         {"line 12:", "total", "1815.000", "1100.000", "215.000", "1315.000"}},
        {"a refund's total raised",
         replaced(refund, "XT215.000;1265.000;", "XT215.000;1865.000;"),
         "LYD",
         {"line 10:", "refund", "1865.000", "1100.000", "215.000", "50.000", "1265"}},
        {"a KWD refund's total that is not its parts",
         replaced(replaced(testsupport::fixtureText("refund_kwd.AIR"), "XT215.000;1265.000;", "XT215.000;1261.000;"),
                  "1100.000;0.000", "1100.000;0.000"),
         "KWD",
         {"line 10:", "1261.000", "1265"}},
        {"the ticket's airline changed on its T- line",
         replaced(sale, "T-K235-1234567890", "T-K236-1234567890"),
         "LYD",
         {"line 5, columns 23-25:", "236", "TK 235"}},
        {"the fare line and its tax line swapped",
         swapped(sale, 12, 13),
         "LYD",
         {"line 13:", "1315.000", "no tax line follows the fare line"}},
        {"a reissue's tax line lost",
         replaced(reissue, "KFTR; OLYD  60.000 YQ AC; OLYD  20.000 LY DP; LYD  25.000 YR VB;\r\n", ""),
         "LYD",
         {"line 12:", "exchange", "no tax line follows the fare line"}},
        {"a refund's tax line lost",
         replaced(refund, "KRF; LYD  27.500 YR VA; LYD   5.000 YQ AC; LYD  10.000 LY DP;\r\n", ""),
         "LYD",
         {"line 10:", "taxes of 215.000", "no tax line (KRF)"}},
        {"a refund's passenger line doubled",
         replaced(refund, "I-001;01BENALI/AHMED MR;;APTIP 0912345678//\r\n",
                  "I-001;01BENALI/AHMED MR;;APTIP 0912345678//\r\nI-001;01BENALI/AHMED MR;;APTIP 0912345678//\r\n"),
         "LYD",
         {"line 9, columns 9-23:", "BENALI/AHMED MR", "listed twice (line 8)"}},
        {"a ticket line with thousands of digits run on",
         replaced(sale, "T-K235-1234567890", "T-K235-1234567890" + std::string(5000, '7')),
         "LYD",
         {"line 18, columns 8-5017:", "runs on past its digits", "5010 characters"}},
        {"the tax line lost",
         replaced(
             sale,
             "KFTF; LYD  27.500 YR VA; LYD   5.000 YQ AC; LYD  10.000 LY DP; LYD   2.500 WV AE; LYD 170.000 XT   ;\r\n",
             ""),
         "LYD",
         {"line 12:", "1315.000", "1100.000", "no tax line"}},
        {"the agent's line cut short",
         replaced(sale, "C-7906/ 0001AHSU-0001AHSU-I-0--", "C-7906/ 0001A"),
         "LYD",
         {"line 7, columns 14-23:", "C- line cut short"}},
        {"the dates line shifted by a column",
         replaced(sale, "D-261210;261212;261212", "D- 261210;261212;261212"),
         "LYD",
         {"line 8, column", "the D- line"}},
        {"the tax line cut inside an item",
         replaced(sale, "LYD 170.000 XT   ;", "LYD 170.000 "),
         "LYD",
         {"line 13, column", "cut short", "';'"}},
        {"a tax code that lost a letter",
         replaced(sale, "LYD   5.000 YQ AC;", "LYD   5.000 Q AC;"),
         "LYD",
         {"line 13, columns", "' LYD   5.000 Q AC'", "code"}},
        {"a tax's currency flipped",
         replaced(sale, "LYD  10.000 LY DP;", "LQD  10.000 LY DP;"),
         "LYD",
         {"line 13, columns 44-46:", "LQD", "new taxes before it in LYD"}},
        {"a refund line with a column lost inside its amounts",
         replaced(refund, "1100.000;0.000;1100.000;", "1100.000;0.0001100.000;"),
         "LYD",
         {"line 10, columns", "'0.0001100.000'", "amount expected"}},
        {"a D- date before the booking's",
         replaced(sale, "D-261210;261212;261212", "D-261210;261212;261202"),
         "LYD",
         {"line 8, columns 17-22:", "261202", "261210"}},
        {"a segment line that lost a column",
         replaced(sale, "H-002;003OIST;ISTANBUL         ;", "H-002;003OIST;ISTANBUL        ;"),
         "LYD",
         {"line 11, column 32:", "shifted", "found at 31"}},
        {"a segment line cut before its flight's date",
         replaced(sale, "TK    0652 Y Y 15DEC1030 1400 15DEC;OK01;HK01;S ;0;320;;;2PC;;;ET;0300;N;;",
                  "TK    0652 Y Y 15DE"),
         "LYD",
         {"line 10, column", "cut short"}},
        {"a new tax's currency flipped where the fare line names only its fare's",
         replaced(testsupport::fixtureText("sale_exchange_foreign.AIR"), "; LYD  10.000 LY DP;",
                  "; LYL  10.000 LY DP;"),
         "LYD",
         {"line 12, columns", "LYL", "new taxes"}},
        {"the fare line cut inside its total",
         replaced(testsupport::fixtureText("sale_segment_gap_and_city_origin.AIR"), "LYD975.500    ;;;", "LYD975."),
         "LYD",
         {"line 14:", "975.", "900.000", "975.500"}},
        {"the agency's fare line with its two totals disagreeing",
         replaced(testsupport::fixtureText("sale_exchange.AIR"), "LYD185.000    LYD185.000",
                  "LYD585.000    LYD185.000"),
         "LYD",
         {"line 11, columns 33-43:", "writes its total twice", "585.000", "185.000"}},
        {"the fare line with a column lost before its total",
         replaced(testsupport::fixtureText("sale_exchange_foreign.AIR"), ";;;;;;;;;;;;;;;;265.000",
                  ";;;;;;;;;;;;;;;265.000"),
         "LYD",
         {"line 11, columns 47-57:", "AirGrandTOT", "begins inside a number", "'265.000"}},
        {"a void's ticket of another airline than its airline line names",
         replaced(testsupport::fixtureText("void_two_tickets.AIR"), "T-K148-2000000002", "T-K548-2000000002"),
         "LYD",
         {"line 5, columns", "548", "LN 148"}},
        {"the locator with a flipped character",
         replaced(sale, "MUC1A TKQ7XA008", "MUC1A TKQ7!A008"),
         "LYD",
         {"line 4, columns 7-12:", "TKQ7!A"}},
        {"a two-ticket void that lost a ticket line",
         replaced(testsupport::fixtureText("void_two_tickets.AIR"), "T-K148-2000000002\r\n", ""),
         "LYD",
         {"line 9", "2 passengers and 1 tickets"}},
        {"the agency's void without its agent's line",
         replaced(testsupport::fixtureText("void_two_tickets.AIR"), "C-7906/ 0002SGSU-0002SGSU-I-0--\r\n", ""),
         "LYD",
         {"line 6, columns 1-2:", "agent's line (C-)"}},
        {"a void of a refund without its R- line",
         "AIR-BLK207;MA;;190;0000000000;1A0000000;001001\r\nAMD 0000000005;1/1;VOID05MAR;ABSU\r\n"
         "GW0000001;1A0000000\r\nMUC1A          ;0101\r\nI-001;01TEST/PASSENGER MR;;;;\r\nT- "
         "148-2000000001\r\nENDX\r\n",
         "LYD",
         {"refund voided"}},
    };
    // SCOPED_TRACE names the damage in any failure. stop means the record was held back instead of
    // posted, and each expected part must appear in the first flag.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // As recorded, each is posted; damaged, none is.
        const ParsedFile p = parsed(c.record, c.currency);
        ASSERT_TRUE(p.stop) << "posted without a flag";
        for (const auto& part : c.said) EXPECT_NE(firstFlag(p).find(part), std::string::npos) << firstFlag(p);
    }
    // Unchanged, these fixtures must post with no stop, which shows that each flag above comes
    // from the damage and not from the record itself.
    for (const char* whole : {"sale_one_pax_intl.AIR", "sale_reissue_kftr.AIR", "refund_with_canx.AIR",
                              "sale_family_domestic.AIR", "sale_surface_and_unticketed.AIR"}) {
        // The record is parsed a second time only to put its first flag into the failure message.
        EXPECT_FALSE(parsed(testsupport::fixtureText(whole)).stop)
            << whole << ": " << firstFlag(parsed(testsupport::fixtureText(whole)));
    }
    // The KWD refund is read with KWD as the books' currency, as in its damaged case.
    EXPECT_FALSE(parsed(testsupport::fixtureText("refund_kwd.AIR"), "KWD").stop);
}

// What reservation offices really write, which a check on layout habits would flag: each posts,
// with the amounts and the route its record gives.
TEST(HonestRecord, WhatRealRecordsDoPosts) {
    struct Case {
        const char* fixture;
        std::string route;  // the route points, '-' after each
        const char* fare;
        const char* total;
        const char* xt;
    };
    // Each record breaks a layout habit, such as falling or missing segment numbers, LF-only
    // breaks or a missing final break, yet must post with the amounts it states.
    const Case cases[] = {
        // H-004, H-003, H-002, H-001; the itinerary from LON, the first flight from LHR
        {"sale_segment_numbers_falling.AIR", "LHR-IST-TIP-IST-LHR-", "1500.000", "1620.000", "20"},
        // H-003, two U- lines, H-006; the itinerary from IEV, the first flight from KBP
        {"sale_segment_gap_and_city_origin.AIR", "KBP-IST-KBP-", "900.000", "975.500", "10"},
        // H-001, a surface sector H-000, H-004, H-002
        {"sale_surface_sector_numbers_mixed.AIR", "TIP-IST-SAW-ESB-TIP-", "1200.000", "1310.000", "10"},
        // older refund lines written as //RFD between the refund line and its KRF line
        {"refund_older_refund_lines.AIR", "", "500.000", "510.000", "0"},
        // blank lines between the passengers' groups and before ENDX; LF only; ENDX without a break
        {"sale_blank_lines_between_groups.AIR", "TIP-BEN-", "300.000", "342.000", "12"},
        {"sale_lf_only.AIR", "TIP-BEN-", "300.000", "342.000", "12"},
        {"sale_endx_without_line_break.AIR", "TIP-BEN-", "300.000", "342.000", "12"},
        // a codeshare twin (X-) and its operating carrier (Y-), a segment shifted by a four-letter
        // airport, a child written MSTR(CHD)(text), an infant only on its SSR line, a long tax line
        {"sale_codeshare_shifted_segment.AIR", "TIP-IST-SAW-TIP-", "1000.000", "1100.000", "0"},
        // a refund in whole numbers, with an FO line without its dash
        {"refund_whole_numbers_fo.AIR", "", "500", "560", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const ParsedFile p = parsed(testsupport::fixtureText(c.fixture));
        ASSERT_FALSE(p.stop) << firstFlag(p);
        ASSERT_FALSE(p.tickets.empty());
        for (const auto& t : p.tickets) {
            std::string route;
            // Each non-empty point is followed by '-' and empty slots are skipped, so TIP then BEN
            // gives "TIP-BEN-".
            for (const auto& point : t.AirRouts) route += point.empty() ? "" : point + "-";
            // The route is compared only for tickets whose status is not "RF"; the refund cases
            // expect an empty route.
            if (t.AirTktStatus != "RF") {
                EXPECT_EQ(route, c.route);
            }
            // written() gives the amount as written, so the whole-number refund keeps "500"
            // instead of "500.000".
            EXPECT_EQ(t.AirFare.written(), c.fare);
            EXPECT_EQ(t.AirGrandTOT.written(), c.total);
            EXPECT_EQ(t.Airxt.written(), c.xt);
        }
    }
}
