// Number conversions: what the stored amounts depend on.
#include "text/numbers.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "text/conversion_error.hpp"

using namespace varnok::text;

// Blanks around the number and leading zeros are accepted; inner blanks, decimals, a lone sign,
// hex and 2147483648, one past the 32-bit maximum, must throw ConversionError.
TEST(Numbers, ToIntegerAcceptsBlanksAroundAndRejectsTheRest) {
    EXPECT_EQ(toInteger("42"), 42);
    EXPECT_EQ(toInteger("  0042 "), 42);
    EXPECT_EQ(toInteger("-7"), -7);
    EXPECT_EQ(toInteger("2147483647"), 2147483647);
    for (const char* bad : {"", "   ", "12a", "1 2", "4.0", "+", "2147483648", "0x10"}) {
        EXPECT_THROW(toInteger(bad), ConversionError) << "'" << bad << "'";
    }
    // The error keeps the exact offending text and quotes it in its message.
    try {
        toInteger("12a");
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.offendingText(), "12a");
        EXPECT_NE(std::string(e.what()).find("'12a'"), std::string::npos);
    }
}

TEST(Numbers, ToRealReadsDecimalTexts) {
    struct Case {
        const char* text;
        double value;
    };
    // A point with no digit on one side and an exponent are accepted; comma decimals, inf, nan,
    // hex floats, a double sign and a bare point are refused.
    for (const Case& c : {Case{"95.000", 95.0}, Case{"  1250.5 ", 1250.5}, Case{"-28", -28.0}, Case{".5", 0.5},
                          Case{"7.", 7.0}, Case{"1E3", 1000.0}}) {
        EXPECT_DOUBLE_EQ(toReal(c.text), c.value) << c.text;
    }
    for (const char* bad : {"", "12.5x", "1,5", "inf", "nan", "0x1p3", "--1", "."}) {
        EXPECT_THROW(toReal(bad), ConversionError) << "'" << bad << "'";
    }
}

// Amounts are read without the C library's general parse; the value must be the very one it
// gives, to the last bit, or a posting's rounding could move by a unit.
TEST(Numbers, AmountsReadAsTheCLibraryReadsThem) {
    // A fixed seed makes a failure repeat. Each text has 0 to 11 whole digits and 0 to 8 decimals,
    // a minus one time in five, and at least one digit: with no whole digits a point and one
    // decimal are forced, so whole 0 and decimals 0 give a text such as ".5".
    std::mt19937_64 random(2026);
    for (int i = 0; i < 200000; ++i) {
        const int whole = static_cast<int>(random() % 12);
        const int decimals = static_cast<int>(random() % 9);
        std::string written = random() % 5 == 0 ? "-" : "";
        for (int k = 0; k < whole; ++k) written += static_cast<char>('0' + random() % 10);
        if (decimals > 0 || whole == 0) written += '.';
        for (int k = 0; k < decimals || (whole == 0 && k == 0); ++k) written += static_cast<char>('0' + random() % 10);
        const long double expected = std::strtold(written.c_str(), nullptr);
        const long double got = toExtended("  " + written + " ");
        // Only the first 10 bytes of each long double are compared, the bytes that hold an 80-bit
        // extended value; the rest of its storage is padding.
        ASSERT_EQ(std::memcmp(&expected, &got, 10), 0) << written;
    }
}

// At most fifteen significant digits are written, trailing zeros dropped, so 0.1+0.2 shows as 0.3;
// 1e15 needs sixteen digits and switches to E notation, as does 1E-6, while 0.00001 stays plain.
TEST(Numbers, GeneralFormatIsShortestWithFifteenDigits) {
    struct Case {
        long double value;
        const char* text;
    };
    for (const Case& c :
         {Case{15.4L, "15.4"}, Case{0, "0"}, Case{100, "100"}, Case{-28, "-28"}, Case{0.1L + 0.2L, "0.3"},
          Case{1250.5L - 1100.25L, "150.25"}, Case{123456789012345.0L, "123456789012345"}, Case{1e15L, "1E+15"},
          Case{0.00001L, "0.00001"}, Case{0.000001L, "1E-6"}, Case{2.0L / 3.0L, "0.666666666666667"}}) {
        EXPECT_EQ(formatGeneral(c.value), c.text) << static_cast<double>(c.value);
    }
    // Computed from texts as posting does: the difference of two cut amounts.
    EXPECT_EQ(formatGeneral(toExtended("1315.000") - toExtended("1100.000")), "215");
}

// The short way for amounts writes what printf's exact expansion writes, for the values the
// readers compute: differences and sums of amounts as the records write them, and others.
TEST(Numbers, GeneralFormatOfComputedAmountsIsPrintfs) {
    // Cases rotate by i % 4: a difference of two amounts, an amount less a sum of four, a
    // quotient, and a difference of two amounts read from text. Amounts stay below 10,000,000 with
    // 0 to 3 decimals, made by dividing by 10 repeatedly.
    std::mt19937_64 random(7);
    const auto amount = [&random] {
        const int decimals = static_cast<int>(random() % 4);
        long double v = static_cast<long double>(random() % 10000000);
        for (int k = 0; k < decimals; ++k) v /= 10;
        return v;
    };
    for (int i = 0; i < 300000; ++i) {
        long double v = 0;
        switch (i % 4) {
            case 0:
                v = amount() - amount();
                break;
            case 1:
                v = amount() - (amount() + amount() + amount() + amount());
                break;
            case 2:
                v = amount() / static_cast<long double>(1 + random() % 97);  // no short amount at all
                break;
            default:
                v = toExtended(std::to_string(random() % 100000) + "." + std::to_string(random() % 1000)) -
                    toExtended(std::to_string(random() % 1000) + "." + std::to_string(random() % 100));
        }
        // formatGeneralByPrintf is the reference; the first mismatch stops the loop and prints the
        // value as a double.
        ASSERT_EQ(formatGeneral(v), formatGeneralByPrintf(v)) << static_cast<double>(v);
    }
    // Fixed values sit near the switch between plain and E notation and at halves.
    for (const long double v : {0.0001L, 0.00001L, 1e13L, 9999999999999.5L, -0.5L, 1e-6L, 123456789012345.0L}) {
        EXPECT_EQ(formatGeneral(v), formatGeneralByPrintf(v));
    }
}

// formatAmount writes three decimals and sends ties to the even digit, so 95.0005 gives 95.000 and
// 95.0015 gives 95.002; a negative that rounds to zero loses its sign.
TEST(Numbers, AmountPatternRoundsTwiceWithTiesToEven) {
    struct Case {
        const char* input;
        const char* text;
    };
    for (const Case& c : {Case{"95.0005", "95.000"}, Case{"95.0015", "95.002"}, Case{"95.0025", "95.002"},
                          Case{"95.00049", "95.000"}, Case{"95.00056", "95.001"},
                          // Rounded twice: 95.00051 is 95.0005 after the first stage, a tie.
                          Case{"95.00051", "95.000"}, Case{"0", "0.000"}, Case{"12.3", "12.300"},
                          Case{"-28", "-28.000"}, Case{"-0.0004", "0.000"}, Case{"-1.0005", "-1.000"},
                          Case{"1234567.8915", "1234567.892"}, Case{"0.00045", "0.000"}, Case{"0.00055", "0.001"}}) {
        EXPECT_EQ(formatAmount(toExtended(c.input)), c.text) << c.input;
    }
}

// Each 0 in the picture is a digit place padded with zeros; a wider number is written in full, and
// an empty picture writes the plain number.
TEST(Numbers, PictureFormatPadsButNeverCuts) {
    EXPECT_EQ(formatPicture(42, "0000"), "0042");
    EXPECT_EQ(formatPicture(12345, "0000"), "12345");
    EXPECT_EQ(formatPicture(0, "0000"), "0000");
    EXPECT_EQ(formatPicture(7, ""), "7");
}
