// Civil-calendar arithmetic (proleptic Gregorian) and the short date format.
#include "text/dates.hpp"

#include <cstdio>
#include <vector>

#include "text/conversion_error.hpp"
#include "text/numbers.hpp"

namespace varnok::text {
namespace {

// leap() folds the Gregorian century rule in: 1900 is not a leap year, 2000 is.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must already be 1 to 12, since it indexes kDays; valid() checks the month before the day for
// that reason.
int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

}  // namespace

bool Date::valid() const noexcept {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

long Date::daysSinceEpoch() const noexcept {
    // Howard Hinnant's days_from_civil.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int mp = (month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 traces to era 4 and doe 135080, and 4 * 146097 + 135080 = 719468, so subtracting
    // it makes that date day 0.
    return static_cast<long>(era) * 146097 + doe - 719468;
}

Date Date::fromDaysSinceEpoch(long z) noexcept {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // mp 10 and 11 are January and February, whose year is raised by one here to undo the
    // March-based count.
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    return Date{y, m, d};
}

bool Time::valid() const noexcept {
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

Date parseDate(std::string_view original, int pivotYear) {
    const std::string_view s = trim(original);
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Running to i == s.size() closes the last part; empty parts are kept, so "5//2026" fails the
    // checks below.
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == '/') {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    auto bad = [&]() -> Date {
        throw ConversionError("'" + std::string(original) + "' is not a valid date", std::string(original));
    };
    if (parts.size() != 3) return bad();
    for (auto p : parts) {
        // Digits only, at most four, so signs and blanks, which toInteger would take, are refused
        // and it cannot overflow.
        if (p.empty() || p.size() > 4) return bad();
        for (char c : p) {
            if (c < '0' || c > '9') return bad();
        }
    }
    if (parts[0].size() > 2 || parts[1].size() > 2) return bad();
    Date d{toInteger(parts[2]), toInteger(parts[1]), toInteger(parts[0])};
    if (parts[2].size() <= 2) {
        // Two-digit years fall in the century window around the pivot year.
        const int century = pivotYear / 100 * 100;
        d.year += century;
        if (d.year > pivotYear + 50) d.year -= 100;
        if (d.year <= pivotYear - 50) d.year += 100;
    }
    // Catches dates such as 31/02, and year 0 from "0000".
    if (!d.valid()) return bad();
    return d;
}

std::string formatDate(const Date& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day, d.month, d.year);
    return buf;
}

std::string formatIsoDate(const Date& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::string formatTime(const Time& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

}  // namespace varnok::text
