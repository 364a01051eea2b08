// Number conversions with the behaviour of the old runtime that stored rows rely on:
// texts to integers and reals, and reals back to texts in general or "0.000" form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnok::text {

// Whole number with blanks allowed around it; throws ConversionError otherwise.
std::int32_t toInteger(std::string_view s);
std::int64_t toInt64(std::string_view s);

// Decimal number ("." separator, optional sign and exponent) with blanks allowed around it.
long double toExtended(std::string_view s);
double toReal(std::string_view s);

// General number format: shortest text, at most 15 significant digits, no trailing zeros.
std::string formatGeneral(long double value);
// The same layout through printf's exact expansion, for every value: what formatGeneral's short
// way for amounts is held to.
std::string formatGeneralByPrintf(long double value);

// Pattern "0.000": rounded to four decimals, then to three, both to nearest with ties to even.
std::string formatAmount(long double value);
// That rounding's result as a whole number of thousandths.
std::int64_t roundToThousandths(long double value);

// Digits padded with leading zeros to the number of "0" in `picture`; an empty picture
// writes the plain number, and a number longer than the picture is written whole.
std::string formatPicture(std::int64_t value, std::string_view picture);

// Blanks and control characters removed at both ends.
std::string_view trim(std::string_view s);

}  // namespace varnok::text
