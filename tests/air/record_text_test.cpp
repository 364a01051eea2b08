// Records a reservation office wrote in UTF-8: read as UTF-8, one character to a column, and cut
// into the same ticket as the same record in the books' code page; a character the code page
// cannot hold flags the record instead of being stored as something else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "air/parse_file.hpp"
#include "support/fixtures.hpp"

using namespace varnok;
using namespace varnok::air;

namespace {

const text::CodePage kCp1256("CP1256");

ParsedFile parsed(const std::string& bytes) {
    ReadContext context;
    context.today = text::Date{2026, 12, 20};
    return parseFile(AirFile(bytes, kCp1256), context);
}

std::string firstFlag(const ParsedFile& p) { return p.flags.empty() ? "(no flag)" : p.flags.front().reason; }

}  // namespace

TEST(RecordText, AUtf8RecordIsCutAsTheSameRecordInTheBooksCodePage) {
    const std::string utf8 = testsupport::fixtureText("sale_utf8_arabic_name.AIR");
    const std::string inCodePage = kCp1256.encode(utf8);
    ASSERT_NE(utf8, inCodePage);
    const ParsedFile reference = parsed(inCodePage);
    ASSERT_FALSE(reference.stop) << firstFlag(reference);
    ASSERT_EQ(reference.tickets.size(), 1u);
    EXPECT_EQ(reference.tickets[0].AirPaxName, "بن علي/أحمد");
    for (const auto& [what, bytes] :
         {std::pair{"without a mark", utf8}, std::pair{"with a mark", "\xEF\xBB\xBF" + utf8}}) {
        SCOPED_TRACE(what);
        const ParsedFile p = parsed(bytes);
        ASSERT_FALSE(p.stop) << firstFlag(p);
        ASSERT_EQ(p.tickets.size(), 1u);
        EXPECT_EQ(p.tickets[0].AirPaxName, reference.tickets[0].AirPaxName);
        EXPECT_EQ(p.tickets[0].AirGrandTOT.written(), reference.tickets[0].AirGrandTOT.written());
        EXPECT_EQ(p.tickets[0].AirRouts, reference.tickets[0].AirRouts);
    }
}

TEST(RecordText, WhatTheCodePageCannotHoldFlagsTheRecord) {
    const struct {
        const char* what;
        std::string record;
        const char* said;
    } cases[] = {
        {"a Cyrillic letter in a UTF-8 name",
         [] {
             std::string r = testsupport::fixtureText("sale_utf8_arabic_name.AIR");
             r.replace(r.find("أحمد"), std::string("أحمد").size(), "Жанна");
             return r;
         }(),
         "line 17: the record is written in UTF-8 and holds 'Ж', which the books' code page CP1256 cannot hold"},
        {"a record marked as UTF-8 that is not",
         "\xEF\xBB\xBF" + kCp1256.encode(testsupport::fixtureText("sale_utf8_arabic_name.AIR")),
         "marked as UTF-8 but is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ParsedFile p = parsed(c.record);
        ASSERT_TRUE(p.stop) << "posted without a flag";
        EXPECT_NE(firstFlag(p).find(c.said), std::string::npos) << firstFlag(p);
    }
    // A record in the code page whose Arabic bytes are no UTF-8 stays as it is.
    const ParsedFile arabic = parsed(testsupport::fixtureText("regression_fee_error_arabic_bytes.AIR"));
    EXPECT_EQ(firstFlag(arabic).find("UTF-8"), std::string::npos) << firstFlag(arabic);
}
