// The golden corpus: what parse prints for every AIR fixture, compared in full with the output
// kept in tests/golden/. A change to any field shows as a failure here and as a diff there
// once scripts/golden-update has rewritten the files after review.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/reader_conf.hpp"
#include "app/ticket_json.hpp"

using namespace varnok;

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(VARNOK_FIXTURES_DIR) / "air";
const std::filesystem::path kGolden = std::filesystem::path(VARNOK_SOURCE_DIR) / "tests" / "golden";
const text::Date kToday{2026, 12, 20};  // the date scripts/golden-update gives parse

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first line where the two differ, with both versions, for the failure message.
std::string firstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected), a(actual);
    std::string le, la;
    for (int line = 1;; ++line) {
        const bool moreE = static_cast<bool>(std::getline(e, le));
        const bool moreA = static_cast<bool>(std::getline(a, la));
        if (!moreE && !moreA) return "";
        if (!moreE || !moreA || le != la) {
            return "line " + std::to_string(line) + ":\n  expected: " + (moreE ? le : "(end)") +
                   "\n  parse now: " + (moreA ? la : "(end)");
        }
    }
}

}  // namespace

TEST(Golden, EveryFixtureParsesExactlyAsItsExpectedOutput) {
    const text::CodePage codePage("CP1256");
    std::vector<std::filesystem::path> fixtures;
    for (const auto& entry : std::filesystem::directory_iterator(kFixtures)) {
        if (entry.path().extension() == ".AIR") fixtures.push_back(entry.path());
    }
    std::sort(fixtures.begin(), fixtures.end());
    ASSERT_FALSE(fixtures.empty());
    for (const auto& fixture : fixtures) {
        const std::string name = fixture.filename().string();
        SCOPED_TRACE(name);
        const auto golden = kGolden / (fixture.stem().string() + ".json");
        ASSERT_TRUE(std::filesystem::exists(golden))
            << "no expected output: run scripts/golden-update, review the new file, commit it";
        const auto line = app::parseFileLine(air::AirFile::load(fixture, codePage), name, kToday);
        const std::string actual = nlohmann::ordered_json::parse(line.json).dump(2) + "\n";
        const std::string expected = readText(golden);
        EXPECT_EQ(firstDifference(expected, actual), "")
            << "parse's output changed; if the change is meant, run scripts/golden-update and review the diff";
    }
}

// A Libyan agency that sets nothing gets the rules as they were: the sample reader.conf, as
// the packages ship it, yields the default books, and every fixture parses exactly as the
// golden corpus keeps it (the database suites post the same fixtures with the same books).
TEST(Golden, TheSampleSettingsChangeNothingALibyanAgencyPosts) {
    const auto conf =
        app::loadReaderConf(std::filesystem::path(VARNOK_SOURCE_DIR) / "packaging" / "reader.conf.sample");
    const air::Books books = app::booksOf(conf);
    const air::Books defaults;
    EXPECT_EQ(books.currency, "LYD");
    EXPECT_EQ(books.homeCountry, "LY");
    EXPECT_EQ(books.localAirports, defaults.localAirports);
    EXPECT_EQ(books.excludedCarriers, defaults.excludedCarriers);
    const text::CodePage codePage("CP1256");
    for (const auto& entry : std::filesystem::directory_iterator(kFixtures)) {
        if (entry.path().extension() != ".AIR") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const auto line = app::parseFileLine(air::AirFile::load(entry.path(), codePage), name, kToday, books);
        EXPECT_EQ(nlohmann::ordered_json::parse(line.json).dump(2) + "\n",
                  readText(kGolden / (entry.path().stem().string() + ".json")));
    }
}
