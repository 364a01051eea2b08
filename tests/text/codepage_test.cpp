// Code-page conversion: Arabic must survive the trip through Windows-1256 bytes.
#include "text/codepage.hpp"

#include <gtest/gtest.h>

#include "text/conversion_error.hpp"

using varnok::text::CodePage;

// Nine Arabic letters, each a multi-byte UTF-8 sequence, must encode to nine single bytes and
// decode back to the same UTF-8 text, so the stored width equals the character count.
TEST(CodePage, ArabicRoundTripsThroughWindows1256Bytes) {
    const CodePage cp("CP1256");
    const std::string arabic = "الكترونية";
    const std::string bytes = cp.encode(arabic);
    EXPECT_EQ(bytes.size(), 9u);                            // one byte a letter
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xC7);  // alef
    EXPECT_EQ(cp.decode(bytes), arabic);
}

// Plain ASCII is unchanged in Windows-1256, and a UTF-8 CodePage reports passThrough and hands
// Arabic text back byte for byte.
TEST(CodePage, AsciiPassesUnchangedAndUtf8IsIdentity) {
    const CodePage cp("CP1256");
    EXPECT_EQ(cp.encode("AIR-BLK207 7A"), "AIR-BLK207 7A");
    const CodePage utf8("UTF-8");
    EXPECT_TRUE(utf8.passThrough());
    EXPECT_EQ(utf8.encode("تذكرة"), "تذكرة");
}

// A character the code page lacks must throw rather than be replaced, and the message must name
// the code page; the FAIL line runs only if encode returns.
TEST(CodePage, CharacterOutsideTheCodePageIsAnErrorNotAQuestionMark) {
    const CodePage cp("CP1256");
    try {
        cp.encode("Tokyo 東京");
        FAIL() << "expected a ConversionError";
    } catch (const varnok::text::ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("CP1256"), std::string::npos);
    }
    // A lone 0xC3 starts a two-byte UTF-8 sequence with no continuation byte, so the input is
    // malformed and must throw as well.
    EXPECT_THROW(cp.encode(std::string("\xC3", 1)), varnok::text::ConversionError);  // cut UTF-8
}

// An unknown code-page name is rejected at construction with std::invalid_argument, not with
// ConversionError.
TEST(CodePage, UnknownNameIsRejected) { EXPECT_THROW(CodePage("NO-SUCH-PAGE"), std::invalid_argument); }

// utf8Prefix keeps at most n whole characters and returns a shorter text unchanged; utf8Length
// counts characters, five here for ten bytes.
TEST(CodePage, Utf8PrefixCountsCharactersNotBytes) {
    EXPECT_EQ(varnok::text::utf8Prefix("تذكرة جديدة", 5), "تذكرة");
    EXPECT_EQ(varnok::text::utf8Prefix("abc", 5), "abc");
    EXPECT_EQ(varnok::text::utf8Length("تذكرة"), 5u);
}

// The table is the program's own on every platform; where iconv is there, every byte must
// come out as iconv says, both ways.
#if __has_include(<iconv.h>)
#include <iconv.h>

// Bytes 1 to 255 are checked one at a time, with byte 0 left out; iconv converts each byte, the
// table must decode it to the same UTF-8, and encoding that UTF-8 must give back the single byte.
TEST(CodePage, Windows1256TableAgreesWithIconvForEveryByte) {
    const CodePage cp("CP1256");
    const iconv_t toUtf8 = iconv_open("UTF-8", "CP1256");
    // iconv_open returns (iconv_t)-1 when it cannot convert between the pair, and the assertion
    // stops the test before that handle is used.
    ASSERT_NE(toUtf8, reinterpret_cast<iconv_t>(-1));  // NOLINT(performance-no-int-to-ptr)
    for (int byte = 1; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        char out[8] = {};
        char* inPtr = &in;
        char* outPtr = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        // iconv advances inPtr and outPtr and lowers both counts; (size_t)-1 means the byte could
        // not be converted, and the failure prints the byte's value.
        ASSERT_NE(iconv(toUtf8, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1)) << byte;
        // The converted length is the buffer size less what is left, so a two-byte letter leaves
        // outLeft at 6.
        const std::string expected(out, sizeof out - outLeft);
        EXPECT_EQ(cp.decode(std::string(1, in)), expected) << "byte " << byte;
        EXPECT_EQ(cp.encode(expected), std::string(1, in)) << "byte " << byte;
    }
    iconv_close(toUtf8);
}
#endif
