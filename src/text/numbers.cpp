// Text and number conversions, written so that no locale setting can change their result.
#include "text/numbers.hpp"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "text/conversion_error.hpp"

namespace varnok::text {
namespace {

[[noreturn]] void fail(std::string_view s, std::string_view what) {
    throw ConversionError("'" + std::string(s) + "' is not a valid " + std::string(what), std::string(s));
}

template <typename Int>
Int parseWhole(std::string_view original) {
    std::string_view s = trim(original);
    if (s.empty()) fail(original, "integer");
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) fail(original, "integer");
    std::uint64_t magnitude = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (ec != std::errc() || ptr != s.data() + s.size()) fail(original, "integer");
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<Int>::max());
    if (negative) {
        if (magnitude > limit + 1) fail(original, "integer");
        return static_cast<Int>(-static_cast<std::int64_t>(magnitude - 1) - 1);
    }
    if (magnitude > limit) fail(original, "integer");
    return static_cast<Int>(magnitude);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::int32_t toInteger(std::string_view s) { return parseWhole<std::int32_t>(s); }
std::int64_t toInt64(std::string_view s) { return parseWhole<std::int64_t>(s); }

long double toExtended(std::string_view original) {
    const std::string_view s = trim(original);
    // Check the shape first: strtold would accept hex, "inf", "nan" and leading blanks.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) fail(original, "number");
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) fail(original, "number");
    }
    if (i != s.size()) fail(original, "number");
    // Most amounts are a few digits with a point: their value is the digits as a whole number
    // divided by a power of ten, both exact in a long double, and the division rounds once, as
    // strtold does, so the result is the same value without the copy and the general parse.
    if (digits <= 19 && s.find_first_of("eE") == std::string_view::npos) {
        std::uint64_t whole = 0;
        std::size_t decimals = 0;
        bool afterPoint = false;
        for (const char c : s) {
            if (c == '.') {
                afterPoint = true;
            } else if (isDigit(c)) {
                whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
                decimals += afterPoint ? 1 : 0;
            }
        }
        long double scale = 1;
        for (std::size_t k = 0; k < decimals; ++k) scale *= 10;
        const long double v = static_cast<long double>(whole) / scale;
        return s.front() == '-' ? -v : v;
    }
    const std::string copy(s);
    const long double v = std::strtold(copy.c_str(), nullptr);
    if (!std::isfinite(v)) fail(original, "number");
    return v;
}

double toReal(std::string_view s) { return static_cast<double>(toExtended(s)); }

namespace {

// An amount a few decimals long, written straight from its digits: nearly every value the
// readers compute is one (a total less its fare, a sum of taxes), and printf's exact decimal
// expansion of a long double costs more than the rest of a ticket's cut. Nothing when the value
// is not within a hundred-thousandth of a unit of its fifteenth digit of such an amount: its
// rounding to fifteen digits is then printf's to decide.
std::optional<std::string> formatShortAmount(long double value) {
    const long double magnitude = std::fabs(value);
    if (magnitude < 1e-4L || magnitude >= 1e13L) return std::nullopt;
    long double scale = 1;
    for (int decimals = 0; decimals <= 6; ++decimals, scale *= 10) {
        const long double scaled = magnitude * scale;
        const long double whole = std::nearbyint(scaled);
        if (whole >= 1e15L || std::fabs(scaled - whole) > whole * 1e-17L) continue;
        auto digits = static_cast<std::uint64_t>(whole);
        std::uint64_t unit = 1;
        for (int k = 0; k < decimals; ++k) unit *= 10;
        std::string out = value < 0 ? "-" : "";
        out += std::to_string(digits / unit);
        if (decimals == 0) return out;
        std::string fraction = std::to_string(digits % unit);
        fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        if (!fraction.empty()) out += "." + fraction;
        return out;
    }
    return std::nullopt;
}

}  // namespace

std::string formatGeneral(long double value) {
    if (value == 0 || !std::isfinite(value)) return "0";
    if (auto shortAmount = formatShortAmount(value)) return *shortAmount;
    return formatGeneralByPrintf(value);
}

std::string formatGeneralByPrintf(long double value) {
    if (value == 0 || !std::isfinite(value)) return "0";
    // Fifteen significant digits in scientific form, then laid out the way the old runtime
    // does: fixed point unless the exponent is 15 or more, or the value is below 0.00001.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14Le", value);
    std::string sci(buf);
    const auto ePos = sci.find('e');
    const int exponent = std::atoi(sci.c_str() + ePos + 1);
    std::string mantissa = sci.substr(0, ePos);
    const bool negative = mantissa.front() == '-';
    if (negative) mantissa.erase(0, 1);
    std::string digits;
    for (char c : mantissa) {
        if (isDigit(c)) digits += c;
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent >= 15 || exponent < -5) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += exponent < 0 ? "E-" : "E+";
        out += std::to_string(std::abs(exponent));
        return out;
    }
    if (exponent < 0) {
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        return out;
    }
    const auto intDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
        out += digits + std::string(intDigits - digits.size(), '0');
    } else {
        out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
    }
    return out;
}

std::int64_t roundToThousandths(long double value) {
    const bool negative = value < 0;
    const long double magnitude = negative ? -value : value;
    const int oldMode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    // Stage one: four decimals, ties to even, in extended precision.
    const long double scaled = std::nearbyint(magnitude * 10000.0L);
    std::fesetround(oldMode);
    auto tenThousandths = static_cast<unsigned long long>(scaled);
    // Stage two: three decimals from the exact four-decimal value, ties to even.
    unsigned long long thousandths = tenThousandths / 10;
    const unsigned long long last = tenThousandths % 10;
    if (last > 5 || (last == 5 && (thousandths % 2) == 1)) ++thousandths;
    const auto rounded = static_cast<std::int64_t>(thousandths);
    return negative ? -rounded : rounded;
}

std::string formatAmount(long double value) {
    const std::int64_t thousandths = roundToThousandths(value);
    const auto magnitude = static_cast<unsigned long long>(thousandths < 0 ? -thousandths : thousandths);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%llu.%03llu", thousandths < 0 ? "-" : "", magnitude / 1000, magnitude % 1000);
    return buf;
}

std::string formatPicture(std::int64_t value, std::string_view picture) {
    std::size_t width = 0;
    for (char c : picture) {
        if (c == '0') ++width;
    }
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return (value < 0 ? "-" : "") + digits;
}

}  // namespace varnok::text
