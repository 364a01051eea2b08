// Code-page conversion: Arabic must survive the trip through Windows-1256 bytes.
#include "text/codepage.hpp"

#include <gtest/gtest.h>

#include "text/conversion_error.hpp"

using varnok::text::CodePage;

TEST(CodePage, ArabicRoundTripsThroughWindows1256Bytes) {
    const CodePage cp("CP1256");
    const std::string arabic = "الكترونية";
    const std::string bytes = cp.encode(arabic);
    EXPECT_EQ(bytes.size(), 9u);                            // one byte a letter
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xC7);  // alef
    EXPECT_EQ(cp.decode(bytes), arabic);
}

TEST(CodePage, AsciiPassesUnchangedAndUtf8IsIdentity) {
    const CodePage cp("CP1256");
    EXPECT_EQ(cp.encode("AIR-BLK207 7A"), "AIR-BLK207 7A");
    const CodePage utf8("UTF-8");
    EXPECT_TRUE(utf8.passThrough());
    EXPECT_EQ(utf8.encode("تذكرة"), "تذكرة");
}

TEST(CodePage, CharacterOutsideTheCodePageIsAnErrorNotAQuestionMark) {
    const CodePage cp("CP1256");
    try {
        cp.encode("Tokyo 東京");
        FAIL() << "expected a ConversionError";
    } catch (const varnok::text::ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("CP1256"), std::string::npos);
    }
    EXPECT_THROW(cp.encode(std::string("\xC3", 1)), varnok::text::ConversionError);  // cut UTF-8
}

TEST(CodePage, UnknownNameIsRejected) { EXPECT_THROW(CodePage("NO-SUCH-PAGE"), std::invalid_argument); }

TEST(CodePage, Utf8PrefixCountsCharactersNotBytes) {
    EXPECT_EQ(varnok::text::utf8Prefix("تذكرة جديدة", 5), "تذكرة");
    EXPECT_EQ(varnok::text::utf8Prefix("abc", 5), "abc");
    EXPECT_EQ(varnok::text::utf8Length("تذكرة"), 5u);
}
