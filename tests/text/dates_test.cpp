// Dates in the short date format, day first.
#include "text/dates.hpp"

#include <gtest/gtest.h>

#include "text/conversion_error.hpp"

using namespace varnok::text;

// Day comes first; single-digit fields and surrounding blanks are accepted, and the two-digit year
// 26 reads as 2026. The rejects cover 29 February outside a leap year, day 32, month 13, dashes, a
// missing year, a fourth field and a three-digit day.
TEST(Dates, ParsesDayFirst) {
    EXPECT_EQ(parseDate("05/03/2026"), (Date{2026, 3, 5}));
    EXPECT_EQ(parseDate(" 5/3/2026 "), (Date{2026, 3, 5}));
    EXPECT_EQ(parseDate("29/02/2024"), (Date{2024, 2, 29}));
    EXPECT_EQ(parseDate("31/12/26"), (Date{2026, 12, 31}));
    for (const char* bad : {"", "29/02/2026", "32/01/2026", "05/13/2026", "05-03-2026", "05/03", "a/b/c",
                            "05/03/2026/1", "005/03/2026"}) {
        EXPECT_THROW(parseDate(bad), ConversionError) << bad;
    }
}

// addDays carries across month and year ends in both directions, including the leap day, and day 0
// since the epoch is 1 January 1970.
TEST(Dates, FormatsAndAddsDaysAcrossYearEnds) {
    EXPECT_EQ(formatDate(Date{2026, 3, 5}), "05/03/2026");
    EXPECT_EQ(formatIsoDate(Date{2026, 3, 5}), "2026-03-05");
    EXPECT_EQ(formatTime(Time{9, 7, 3}), "09:07:03");
    EXPECT_EQ(Date({2026, 12, 31}).addDays(1), (Date{2027, 1, 1}));
    EXPECT_EQ(Date({2026, 1, 5}).addDays(364), (Date{2027, 1, 4}));
    EXPECT_EQ(Date({2024, 2, 28}).addDays(1), (Date{2024, 2, 29}));
    EXPECT_EQ(Date({2026, 3, 1}).addDays(-1), (Date{2026, 2, 28}));
    EXPECT_EQ(Date::fromDaysSinceEpoch(0), (Date{1970, 1, 1}));
}
