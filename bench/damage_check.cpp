// How often a damaged record would be posted with a value other than its original's, and no
// flag: seeded damaged copies of every AIR fixture (a flipped bit, a line cut short, two lines
// swapped, a line's columns shifted, a line dropped or doubled), each parsed as the automatic
// reader parses it and compared, ticket by ticket and field by field, with its original.
//
//   build/dev/bench/damage_check [copies-per-fixture] [seed]     (default 60, 2026)
//
//   build/dev/bench/damage_check 60 2026 FOLDER    (the fixtures of another folder)
//
// Only copies of records that post as they are count: a check that flags an honest record would
// otherwise make its damaged copies look caught. Only the parse is compared: posting turns the
// same parsed ticket into the same rows, so a value that differs here is a value the books
// would hold. What gets through is split by what the record says of it: a value it writes once
// (nothing to hold it against), or one it contradicts itself on, which must stay at 0.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "air/parse_file.hpp"
#include "text/numbers.hpp"

using namespace varnok;

namespace {

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l;
    return out;
}

enum class Damage { Flip, Cut, Swap, Shift, Drop, Double };
constexpr const char* kDamageNames[] = {"bit flipped",     "line cut",     "lines swapped",
                                        "columns shifted", "line dropped", "line doubled"};

// A copy with one damage of `kind` somewhere in lines 2 and on (line 1 names the record type:
// damaged there, a record is no AIR record at all).
std::string damaged(const std::string& original, Damage kind, std::mt19937& random) {
    std::vector<std::string> lines = splitLines(original);
    if (lines.size() < 3) return original;
    std::uniform_int_distribution<std::size_t> pickLine(1, lines.size() - 2);  // never the end line
    const std::size_t n = pickLine(random);
    std::string& line = lines[n];
    const std::size_t body = line.find_last_not_of("\r\n") == std::string::npos ? 0 : line.find_last_not_of("\r\n") + 1;
    switch (kind) {
        case Damage::Flip: {
            if (body == 0) break;
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, body - 1)(random);
            line[at] = static_cast<char>(line[at] ^ (1 << std::uniform_int_distribution<int>(0, 6)(random)));
            break;
        }
        case Damage::Cut: {
            if (body < 2) break;
            const std::size_t at = std::uniform_int_distribution<std::size_t>(1, body - 1)(random);
            line = line.substr(0, at) + line.substr(body);
            break;
        }
        case Damage::Swap:
            std::swap(lines[n], lines[n + 1 < lines.size() - 1 ? n + 1 : n - 1]);
            break;
        case Damage::Shift: {
            if (body < 2) break;
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, body - 1)(random);
            if (random() % 2 == 0) {
                line.insert(at, 1, ' ');
            } else {
                line.erase(at, 1);
            }
            break;
        }
        case Damage::Drop:
            lines.erase(lines.begin() + static_cast<long>(n));
            break;
        case Damage::Double:
            lines.insert(lines.begin() + static_cast<long>(n), lines[n]);
            break;
    }
    return join(lines);
}

// Two values of a field mean the same to the books: equal texts, or equal amounts.
bool same(const std::string& a, const std::string& b) {
    if (a == b) return true;
    try {
        return std::fabs(static_cast<double>(text::toExtended(a) - text::toExtended(b))) < 0.0005;
    } catch (const std::exception&) {
        return false;
    }
}

// The values a posting writes, by field.
std::map<std::string, std::string> posted(const air::ParsedTicket& t) {
    std::map<std::string, std::string> f{{"ticket number", t.Airtktno},
                                         {"carrier", t.Aircarriercod},
                                         {"status", t.AirTktStatus},
                                         {"name", t.AirPaxName},
                                         {"passenger type", t.AirPaxAge},
                                         {"locator", t.AirPNR},
                                         {"fare", t.AirFare.written()},
                                         {"total", t.AirGrandTOT.written()},
                                         {"tax YR", t.AirYR.written()},
                                         {"tax YQ", t.AirYQ.written()},
                                         {"tax LY", t.AirLY.written()},
                                         {"tax WV", t.AirWV.written()},
                                         {"tax CP", t.AirCP.written()},
                                         {"tax XT", t.Airxt.written()},
                                         {"exchange tax", t.AirExTax.written()},
                                         {"issue date", t.AirIssueDate},
                                         {"flight date", t.AirFlightDate},
                                         {"event date", t.AirEventDate},
                                         {"refund date", t.AirRefundDate},
                                         {"flight", t.AirFlightNo},
                                         {"class", t.AirtktClass},
                                         {"sign", t.AirPNRIssueSign + "/" + t.Airusersign},
                                         {"commission", t.AirFMComm.written() + "/" + t.AirFMFixAmount.written()},
                                         {"agency", t.AirAgentID},
                                         {"exchanged ticket", t.airfo1},
                                         {"ticket type", t.AirIssueType},
                                         {"fare used", t.AirFareused.written()},
                                         {"fare refunded", t.AirFarerefund.written()},
                                         {"cancellation fee", t.Aircanx.written()},
                                         {"taxes refunded", t.AirTaxRefund.written()}};
    std::string route;
    for (const auto& p : t.AirRouts) route += p + "-";
    f["route"] = route;
    return f;
}

air::ParsedFile parse(const std::string& bytes, const text::CodePage& cp) {
    air::ReadContext context;
    context.today = text::Date{2026, 12, 20};
    return air::parseFile(air::AirFile(bytes, cp), context);
}

// What the books would hold wrong: `field` names the first value that differs.
enum class Wrong {
    None,
    // A value the record writes once, with nothing else in it to hold it against: a name's
    // letter, a ticket's digit, a remark, a segment line's airport or date, a tax's code (the
    // taxes add up whatever their codes say). A damaged copy of it is a record that says
    // something else, not one that contradicts itself.
    Once,
    // A value the record writes twice: an amount and the figures it must add up with, the
    // ticket's airline on A- and T-, the tickets and their count. This class must stay at 0.
    Contradicted,
};

const std::set<std::string> kOnce{"agency",      "commission", "name",        "passenger type", "ticket number",
                                  "locator",     "flight",     "class",       "route",          "event date",
                                  "flight date", "issue date", "refund date", "sign",           "exchanged ticket",
                                  "ticket type"};
const std::set<std::string> kTaxSplit{"tax YR", "tax YQ", "tax LY", "tax WV", "tax CP", "tax XT"};

long double amount(const air::Amount& a) {
    const auto& money = a.converted();
    return money ? money->value() : 0;
}

// The taxes of a ticket however they are split between the codes.
long double taxSum(const air::ParsedTicket& t) {
    return amount(t.AirYR) + amount(t.AirYQ) + amount(t.AirLY) + amount(t.AirWV) + amount(t.Airxt);
}

Wrong classify(const std::string& field, const air::ParsedTicket& reference, const air::ParsedTicket& got,
               bool airlineNamed) {
    if (kOnce.contains(field)) return Wrong::Once;
    // A reservation system's void names each ticket's airline on its T- line alone.
    if (field == "carrier" && !airlineNamed) return Wrong::Once;
    // Moved from one tax code to another with the sum unchanged: a code written once.
    if (kTaxSplit.contains(field) && std::fabs(static_cast<double>(taxSum(reference) - taxSum(got))) < 0.0005) {
        return Wrong::Once;
    }
    return Wrong::Contradicted;
}

// The first field of `got`'s tickets that differs from the reference's, over the tickets both
// list; "ticket count" when `wholeCount` and they list a different number.
std::string firstDifference(const air::ParsedFile& reference, const air::ParsedFile& got, bool wholeCount,
                            std::size_t& ticket) {
    if (wholeCount && got.tickets.size() != reference.tickets.size()) return "ticket count";
    for (ticket = 0; ticket < std::min(got.tickets.size(), reference.tickets.size()); ++ticket) {
        const auto a = posted(reference.tickets[ticket]);
        const auto b = posted(got.tickets[ticket]);
        for (const auto& [field, value] : a) {
            if (!same(value, b.at(field))) return field;
        }
    }
    return {};
}

struct Tally {
    int copies = 0, flagged = 0, flaggedSameSoFar = 0, same = 0, once = 0, contradicted = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int copies = argc > 1 ? std::atoi(argv[1]) : 60;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 2026;
    const std::filesystem::path folder =
        argc > 3 ? std::filesystem::path(argv[3]) : std::filesystem::path(VARNOK_FIXTURES_DIR) / "air";
    const text::CodePage cp("CP1256");
    std::mt19937 random(seed);
    std::map<std::string, int> wrongByField;
    std::array<Tally, 6> byDamage{};
    Tally all;
    int fixturesPosting = 0, fixturesFlagged = 0;
    std::vector<std::filesystem::path> fixtures;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().extension() == ".AIR") fixtures.push_back(e.path());
    }
    std::sort(fixtures.begin(), fixtures.end());
    for (const auto& fixture : fixtures) {
        std::ifstream in(fixture, std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const air::ParsedFile reference = parse(original, cp);
        // Only copies of a record that posts as it is: a flag on a copy of one that does not
        // says nothing of the damage.
        if (reference.stop || reference.tickets.empty()) {
            ++fixturesFlagged;
            continue;
        }
        ++fixturesPosting;
        for (int i = 0; i < copies; ++i) {
            const auto kind = static_cast<Damage>(i % 6);
            const std::string copy = damaged(original, kind, random);
            if (copy == original) continue;
            Tally& d = byDamage[static_cast<std::size_t>(kind)];
            ++d.copies, ++all.copies;
            const air::ParsedFile got = parse(copy, cp);
            std::size_t ticket = 0;
            if (got.stop || got.kind != reference.kind) {
                ++d.flagged, ++all.flagged;
                // A flag where every ticket cut before it is as the record gave it: the flag may
                // have caught damage further on, or have been needless; either way it is not a
                // wrong value caught.
                if (got.kind == reference.kind && !got.error &&
                    firstDifference(reference, got, false, ticket).empty()) {
                    ++d.flaggedSameSoFar, ++all.flaggedSameSoFar;
                }
                continue;
            }
            const std::string differs = firstDifference(reference, got, true, ticket);
            if (differs.empty()) {
                ++d.same, ++all.same;
                continue;
            }
            const Wrong wrong = differs == "ticket count"
                                    ? Wrong::Contradicted
                                    : classify(differs, reference.tickets[ticket], got.tickets[ticket],
                                               original.find("\nA-") != std::string::npos);
            if (wrong == Wrong::Once) {
                ++d.once, ++all.once;
            } else {
                ++d.contradicted, ++all.contradicted;
            }
            ++wrongByField[differs];
            if (std::getenv("DAMAGE_SHOW") != nullptr) {
                std::printf("--- %s, %s: %s (%s)\n%s\n", fixture.filename().string().c_str(),
                            kDamageNames[static_cast<int>(kind)], differs.c_str(),
                            wrong == Wrong::Once ? "written once" : "contradicted", copy.c_str());
            }
        }
    }
    std::printf("fixtures that post as they are: %d (%d flagged as they are, left out); seed %u, %d copies each\n",
                fixturesPosting, fixturesFlagged, seed, copies);
    std::printf("%-17s %7s %8s %11s %8s %12s %13s\n", "damage", "copies", "flagged", "(same yet)", "same",
                "wrong: once", "contradicted");
    const auto row = [](const char* name, const Tally& t) {
        std::printf("%-17s %7d %8d %11d %8d %12d %13d\n", name, t.copies, t.flagged, t.flaggedSameSoFar, t.same, t.once,
                    t.contradicted);
    };
    for (std::size_t k = 0; k < byDamage.size(); ++k) row(kDamageNames[k], byDamage[k]);
    row("all", all);
    for (const auto& [field, n] : wrongByField) std::printf("    wrong by field: %-18s %d\n", field.c_str(), n);
    std::printf("silently wrong: %d (%.2f %%), of which written once %d, contradicted %d (%.2f %%)\n",
                all.once + all.contradicted, all.copies > 0 ? 100.0 * (all.once + all.contradicted) / all.copies : 0.0,
                all.once, all.contradicted, all.copies > 0 ? 100.0 * all.contradicted / all.copies : 0.0);
    return 0;
}
