// Calendar dates and times of day, and their texts in the short date format "dd/MM/yyyy"
// that every date of the program is written and read with.
#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace varnok::text {

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;

    auto operator<=>(const Date&) const = default;

    bool valid() const noexcept;
    // Days since 1970-01-01 (negative before it).
    long daysSinceEpoch() const noexcept;
    static Date fromDaysSinceEpoch(long days) noexcept;
    Date addDays(long days) const noexcept { return fromDaysSinceEpoch(daysSinceEpoch() + days); }
};

struct Time {
    int hour = 0;
    int minute = 0;
    int second = 0;

    auto operator<=>(const Time&) const = default;
    bool valid() const noexcept;
};

struct DateTime {
    Date date;
    Time time;
    auto operator<=>(const DateTime&) const = default;
};

// "dd/MM/yyyy": day first, one or two digits for day and month; a two-digit year is taken
// in the window the old runtime used (within fifty years of `pivotYear`). Blanks around
// are allowed. Throws ConversionError for anything that is not a real calendar date.
Date parseDate(std::string_view text, int pivotYear = 2000);

std::string formatDate(const Date& d);     // "05/03/2026"
std::string formatIsoDate(const Date& d);  // "2026-03-05"
std::string formatTime(const Time& t);     // "09:07:03"

}  // namespace varnok::text
