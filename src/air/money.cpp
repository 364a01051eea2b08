// Money's conversions, held to the old program's texts: a value here is the one a conversion of
// its text in extended precision gave, and its texts are the ones that value was written as.
#include "air/money.hpp"

#include "text/conversion_error.hpp"
#include "text/numbers.hpp"

namespace varnok::air {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A hundred thousand million: wider than any amount column, and its millionths stay far inside
// 64 bits, so sums of a record's amounts cannot overflow.
constexpr std::uint64_t kLargest = 100'000'000'000ULL * static_cast<std::uint64_t>(Money::kPerUnit);

}  // namespace

std::optional<Money> Money::parse(std::string_view original) {
    const std::string_view s = text::trim(original);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // The digits as one whole number and how many of them stand after the point; zeros past the
    // sixth decimal change nothing and are dropped, any other digit there is beyond a millionth.
    std::uint64_t whole = 0;
    int decimals = 0;
    std::size_t digits = 0;
    bool afterPoint = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (!isDigit(c)) break;
        ++digits;
        if (afterPoint && decimals == 6) {
            if (c != '0') return std::nullopt;
            continue;
        }
        if (whole > kLargest) return std::nullopt;
        whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
        if (afterPoint) ++decimals;
    }
    if (digits == 0) return std::nullopt;
    int exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
        std::size_t expDigits = 0;
        for (; i < s.size() && isDigit(s[i]); ++i, ++expDigits) {
            if (exponent < 100) exponent = exponent * 10 + (s[i] - '0');
        }
        if (expDigits == 0) return std::nullopt;
        if (negativeExponent) exponent = -exponent;
    }
    if (i != s.size()) return std::nullopt;
    // Scale the digits to millionths: 6 - decimals + exponent places to the left.
    int shift = 6 - decimals + exponent;
    while (shift > 0) {
        if (whole > kLargest) return std::nullopt;
        whole *= 10;
        --shift;
    }
    while (shift < 0) {
        if (whole % 10 != 0) return std::nullopt;
        whole /= 10;
        ++shift;
    }
    if (whole > kLargest) return std::nullopt;
    const auto millionths = static_cast<std::int64_t>(whole);
    return Money(negative ? -millionths : millionths);
}

Money Money::roundedToThousandths(long double value) {
    return Money(text::roundToThousandths(value) * (kPerUnit / 1000));
}

std::string Money::general() const { return text::formatGeneral(value()); }
std::string Money::fixed() const { return text::formatAmount(value()); }

Rate generalRate(long double value) {
    const std::string written = text::formatGeneral(value);
    // The percentage the general text shows, and nothing finer: a rate of 7.1 read from a
    // double column is 7.1, not the double's 7.09999999999999964.
    const long double shown = text::toExtended(written);
    return Rate::of(shown, written);
}

namespace detail {

std::optional<Money> figureValue(std::string_view text, const Money*) { return Money::parse(text); }

std::optional<long double> figureValue(std::string_view text, const long double*) {
    try {
        return text::toExtended(text);
    } catch (const text::ConversionError&) {
        return std::nullopt;
    }
}

void notAFigure(const std::string& written, const char* field, const Where& where) {
    const text::ConversionError error("'" + written + "' is not a valid amount", written, field);
    if (where.line == 0) throw error;
    throw error.at(where.text(), where.line, where.from, where.to);
}

}  // namespace detail
}  // namespace varnok::air
