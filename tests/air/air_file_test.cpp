// Addressing lines and positions of an AIR file, and the shared cutting rules.
#include "air/air_file.hpp"

#include <gtest/gtest.h>

#include "air/extraction.hpp"
#include "air/parse_file.hpp"

using namespace varnok;
using namespace varnok::air;

namespace {
// One CP1256 code page serves every file built here, so each cut decodes its bytes the same way.
const text::CodePage kCp1256("CP1256");
}

TEST(AirFile, LinesEndAtCrLfOrBothAndMissingLinesAreEmpty) {
    // The text mixes CRLF, a lone CR and a lone LF, and the last line has no break; all three
    // count as line ends, which gives four lines.
    const AirFile file(std::string("one\r\ntwo\rthree\nfour"), kCp1256);
    EXPECT_EQ(file.lineCount(), 4u);
    EXPECT_EQ(file.line(1), "one");
    EXPECT_EQ(file.line(2), "two");
    EXPECT_EQ(file.line(4), "four");
    EXPECT_EQ(file.line(5), "");
    // Lines are numbered from 1: both 0 and 5 fall outside the file and give an empty string
    // rather than an error.
    EXPECT_EQ(file.line(0), "");
    // whole() joins the lines with LF and puts one after every line, including the last line,
    // which had no break of its own.
    EXPECT_EQ(file.whole(), "one\ntwo\nthree\nfour\n");
    // An empty file has no lines at all, not one empty line.
    EXPECT_EQ(AirFile(std::string(), kCp1256).lineCount(), 0u);
    // An empty line in the middle is a line.
    EXPECT_EQ(AirFile(std::string("a\n\nb\n"), kCp1256).line(3), "b");
}

TEST(AirFile, CutsTakeWhatExistsAndPositionsAreBytes) {
    // 121 semicolons put 'A' at position 122 and 'C' at 124, the last position of the line.
    std::string line2 = std::string(121, ';') + "ABC";  // 124 characters
    const AirFile file("x\n" + line2 +
                           "\n\xC7\xE1"
                           "XY\n",
                       kCp1256);
    // Positions are 1-based and inclusive, and the end may pass the line: 122 to 127 gives only
    // the three bytes 122 to 124.
    EXPECT_EQ(file.cut(2, 122, 127), "ABC");
    // A start past the last byte (125 against 124) gives an empty cut.
    EXPECT_EQ(file.cut(2, 125, 127), "");
    EXPECT_EQ(file.cut(9, 1, 5), "");
    // Two Windows-1256 bytes are two positions, decoded to Arabic only when cut.
    EXPECT_EQ(file.cut(3, 1, 2), "ال");
    // 'XY' sits at positions 3 and 4, so the two Arabic bytes take positions 1 and 2: positions
    // count the stored bytes, before any decoding.
    EXPECT_EQ(file.cut(3, 3, 4), "XY");
}

TEST(CuttingRules, FieldsTaxesRemovalsAndMonths) {
    // In "I-001;01SMITH…" the name starts at position 9, after the eight characters "I-001;01",
    // and ends just before ";;". With no ";;" after it, the field is empty instead of running to
    // the end of the line.
    EXPECT_EQ(fieldUpTo("I-001;01SMITH/JOHN MR;;APTIP", 9, ";;", 9), "SMITH/JOHN MR");
    EXPECT_EQ(fieldUpTo("I-001;01SMITH/JOHN MR", 9, ";;", 9), "");
    // In "a;b;c" the separators are at 1-based positions 2 and 4, so a search from 3 finds 4. From
    // 5 there is none, and 0 means not found.
    EXPECT_EQ(findFrom("a;b;c", ";", 3), 4u);
    EXPECT_EQ(findFrom("a;b;c", ";", 5), 0u);
    EXPECT_EQ(findFrom("abc", ";", 0), 0u);

    // Gives the nine characters just before the tax code: before "YR " they are "  27.500 ". A
    // code that does not appear gives the literal "0.000".
    EXPECT_EQ(amountBeforeTaxCode("KFTF; LYD  27.500 YR VA; LYD   5.000 YQ AC;", "YR "), "  27.500 ");
    EXPECT_EQ(amountBeforeTaxCode("KFTF; LYD  27.500 YR VA;", "CP "), "0.000");
    EXPECT_EQ(amountBeforeTaxCode("5 YR ", "YR "), "5 ");  // fewer than nine before it

    // Every match is removed whatever its case, so both "*m*" and "*M*" go.
    EXPECT_EQ(removeAllIgnoreCase("FM*m*5*M*", "*M*"), "FM5");
    EXPECT_EQ(removeAllIgnoreCase("rizft*100234", "RIZFT"), "*100234");

    struct Month {
        const char* name;
        const char* digits;
    };
    // Only three-letter upper-case month abbreviations map to two digits; mixed case, full names,
    // empty text and unknown words all give an empty string.
    for (const Month& m : {Month{"JAN", "01"}, Month{"MAR", "03"}, Month{"SEP", "09"}, Month{"DEC", "12"},
                           Month{"Mar", ""}, Month{"MARCH", ""}, Month{"", ""}, Month{"XYZ", ""}}) {
        EXPECT_EQ(Convert_Month_To_Digit(m.name), m.digits) << m.name;
    }
}

TEST(Recognition, LineTwoDecidesTheKind) {
    struct Case {
        std::string line2, line5, line6;
        FileKind kind;
    };
    const std::string head = "AMD 0101234567;1/1;";
    for (const Case& c : {
             Case{head + "VOID05MAR;", "A-X;LN 1481", "B-TTP", FileKind::Void},
             Case{head + "void05MAR;", "A-X;LN 1481", "B-TTP", FileKind::Sale},
             Case{head + "    05MAR;", "A-X;LN 1481", "B-TTP", FileKind::Refund},
             Case{head + "         ;", "A-X;LN 1481", "B-TTP", FileKind::Sale},
             Case{head + "TKTT05MAR;", "A-X;LN 1481", "B-TTP", FileKind::Sale},
             Case{"AMD 0101234567;1/1", "B-ET TTP", "", FileKind::NoTicketET},
             Case{"AMD 0101234567;1/1", "A-X;LN 1481", "B-BT TTP", FileKind::NoTicketBT},
             Case{"AMD 0101234567;1/1", "A-X;LN 1481", "B-BTX", FileKind::NoTicketBT},
             Case{"", "", "", FileKind::Sale},
         }) {
        const AirFile file("AIR-BLK207\n" + c.line2 + "\nGW\nMUC1A\n" + c.line5 + "\n" + c.line6 + "\n", kCp1256);
        ParsedTicket t;
        EXPECT_EQ(recognise(file, t), c.kind) << c.line2 << " | " << c.line5 << " | " << c.line6;
    }
}

TEST(CarryOver, ARefundOrVoidWithoutItsOwnLinesTakesWhatAnEarlierReadLeft) {
    const std::string head =
        "AIR-BLK207;7A;;245;0000000000;1A1234567;001001\n"
        "AMD 0101234567;1/1;    "
        "15DEC;AH;TIPL12345;12345675;TIPL12345;12345675;1A;LYD;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;"
        ";;;;;;;;;;;TKQ7XA;\nGW1234567;1A1234567\n"
        "MUC1A TKQ7XA008;0101;TIPL12345;12345675;TIPL12345;12345675;TIPL12345;TIPL12345;;;;;;;;BTIPLY;\n"
        "A-TURKISH AIRLINES;TK 2350\n";
    const std::string ownLines = "C-7906/ 0001AHSU-0001AHSU-I-0--\nD-261201;261215;261215\n";
    const std::string rest =
        "I-001;01BENALI/AHMED MR;;APTIP 0912345678//\nR-235-1234567890;12DEC26\n"
        "RFDLYD;RF12DEC26;;1100.000;0.000;1100.000;CP50.000;;;XT215.000;1265.000;\n"
        "KRF; LYD  27.500 YR VA; LYD   5.000 YQ AC; LYD  10.000 LY DP;\nFM*M*5;P1\nENDX\n";
    ReadContext context;
    // The carried values stand for an earlier read: sign MK and refund date 01/11/2025 in year 25,
    // while today falls in 2026.
    context.today = text::Date{2026, 12, 13};
    context.carried.Airusersign = "MK";
    context.carried.AirRefundDate = "01/11/2025";
    context.carried.AirRefundYear = "25";

    // Without a C- or D- line: the operator sign is line 2's, where a reservation system's
    // refund keeps it; the refund date (and its year) carry over.
    const ParsedFile bare = parseFile(AirFile(head + rest, kCp1256), context);
    ASSERT_EQ(bare.tickets.size(), 1u);
    EXPECT_EQ(bare.tickets[0].Airusersign, "AH");
    EXPECT_EQ(bare.tickets[0].AirRefundDate, "01/11/2025");
    EXPECT_EQ(bare.tickets[0].AirEventDate, "15/12/2025");
    // Without a sign on line 2 either, the last one read carries over too.
    std::string unsigned_ = head;
    unsigned_.replace(unsigned_.find(";AH;"), 4, ";  ;");
    const ParsedFile bareLine2 = parseFile(AirFile(unsigned_ + rest, kCp1256), context);
    ASSERT_EQ(bareLine2.tickets.size(), 1u);
    EXPECT_EQ(bareLine2.tickets[0].Airusersign, "MK");

    // With them, the record's own; and the one update point carries those to the next read.
    const ParsedFile own = parseFile(AirFile(head + ownLines + rest, kCp1256), context);
    ASSERT_EQ(own.tickets.size(), 1u);
    EXPECT_EQ(own.tickets[0].Airusersign, "AH");
    // With the C- and D- lines present, the record's own date replaces the carried 01/11/2025.
    EXPECT_EQ(own.tickets[0].AirRefundDate, "15/12/2026");
    // keep() is where carried values change: the sign, the year "26" taken from 15/12/2026, and
    // the given account number become the state for the next parseFile.
    context.carried.keep(own.tickets[0], "1202034");
    EXPECT_EQ(context.carried.Airusersign, "AH");
    EXPECT_EQ(context.carried.AirRefundYear, "26");
    EXPECT_EQ(context.carried.AirAgentGenAccNo, "1202034");

    // A later C- line names the refund's operator; the foreign-transaction reader takes line 6.
    const AirFile twoSigns(head + ownLines + "C-7906/ 0001ZZSU-0001ZZSU-I-0--\n" + rest, kCp1256);
    EXPECT_EQ(parseFile(twoSigns, context).tickets.at(0).Airusersign, "ZZ");
    context.reader = ReadBy::Foreign;
    EXPECT_EQ(parseFile(twoSigns, context).tickets.at(0).Airusersign, "AH");
}
