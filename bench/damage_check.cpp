// How often a damaged record would be posted with a value other than its original's, and no
// flag: seeded damaged copies of every AIR fixture (a flipped bit, a line cut short, two lines
// swapped, a line's columns shifted, a line dropped or doubled), each parsed as the automatic
// reader parses it and compared, ticket by ticket and field by field, with its original.
//
//   build/dev/bench/damage_check [copies-per-fixture] [seed]     (default 60, 2026)
//
// Only the parse is compared: posting turns the same parsed ticket into the same rows, so a
// value that differs here is a value the books would hold. The figure to watch is the share of
// damaged copies that were not flagged and still differ ("silently wrong").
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
                                         {"fare", t.AirFare},
                                         {"total", t.AirGrandTOT},
                                         {"tax YR", t.AirYR},
                                         {"tax YQ", t.AirYQ},
                                         {"tax LY", t.AirLY},
                                         {"tax WV", t.AirWV},
                                         {"tax CP", t.AirCP},
                                         {"tax XT", t.Airxt},
                                         {"exchange tax", t.AirExTax},
                                         {"issue date", t.AirIssueDate},
                                         {"flight date", t.AirFlightDate},
                                         {"event date", t.AirEventDate},
                                         {"refund date", t.AirRefundDate},
                                         {"flight", t.AirFlightNo},
                                         {"class", t.AirtktClass},
                                         {"sign", t.AirPNRIssueSign + "/" + t.Airusersign},
                                         {"commission", t.AirFMComm + "/" + t.AirFMFixAmount},
                                         {"agency", t.AirAgentID},
                                         {"exchanged ticket", t.airfo1},
                                         {"ticket type", t.AirIssueType},
                                         {"fare used", t.AirFareused},
                                         {"fare refunded", t.AirFarerefund},
                                         {"cancellation fee", t.Aircanx},
                                         {"taxes refunded", t.AirTaxRefund}};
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

}  // namespace

int main(int argc, char** argv) {
    const int copies = argc > 1 ? std::atoi(argv[1]) : 60;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 2026;
    const text::CodePage cp("CP1256");
    std::mt19937 random(seed);
    std::map<std::string, int> wrongByField;
    int total = 0, flagged = 0, unchanged = 0, wrong = 0;
    std::array<int, 6> wrongByDamage{}, byDamage{};
    std::vector<std::filesystem::path> fixtures;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(VARNOK_FIXTURES_DIR) / "air")) {
        if (e.path().extension() == ".AIR") fixtures.push_back(e.path());
    }
    std::sort(fixtures.begin(), fixtures.end());
    for (const auto& fixture : fixtures) {
        std::ifstream in(fixture, std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const air::ParsedFile reference = parse(original, cp);
        if (reference.stop || reference.tickets.empty()) continue;  // flagged as it is: nothing posted
        for (int i = 0; i < copies; ++i) {
            const auto kind = static_cast<Damage>(i % 6);
            const std::string copy = damaged(original, kind, random);
            if (copy == original) continue;
            ++total;
            ++byDamage[static_cast<std::size_t>(kind)];
            const air::ParsedFile got = parse(copy, cp);
            if (got.stop || got.kind != reference.kind) {
                ++flagged;
                continue;
            }
            std::string differs;
            if (got.tickets.size() != reference.tickets.size()) differs = "ticket count";
            for (std::size_t t = 0; differs.empty() && t < got.tickets.size(); ++t) {
                const auto a = posted(reference.tickets[t]);
                const auto b = posted(got.tickets[t]);
                for (const auto& [field, value] : a) {
                    if (!same(value, b.at(field))) {
                        differs = field;
                        break;
                    }
                }
            }
            if (differs.empty()) {
                ++unchanged;
                continue;
            }
            ++wrong;
            ++wrongByField[differs];
            ++wrongByDamage[static_cast<std::size_t>(kind)];
            if (std::getenv("DAMAGE_SHOW") != nullptr) {
                std::printf("--- %s, %s: %s\n%s\n", fixture.filename().string().c_str(),
                            kDamageNames[static_cast<int>(kind)], differs.c_str(), copy.c_str());
            }
        }
    }
    std::printf("damaged copies: %d (seed %u, %d per fixture)\n", total, seed, copies);
    std::printf("  flagged:          %d\n  same books:       %d\n  silently wrong:   %d (%.2f %%)\n", flagged,
                unchanged, wrong, total > 0 ? 100.0 * wrong / total : 0.0);
    for (std::size_t k = 0; k < byDamage.size(); ++k) {
        std::printf("    %-16s %4d of %4d\n", kDamageNames[k], wrongByDamage[k], byDamage[k]);
    }
    for (const auto& [field, n] : wrongByField) std::printf("    by field: %-18s %d\n", field.c_str(), n);
    // Values the record writes once, with nothing else in it to hold them against: a damaged
    // copy of one is a record that says something else, not one that contradicts itself.
    const std::set<std::string> once{"agency",        "commission", "name",   "passenger type",
                                     "ticket number", "locator",    "flight", "class"};
    int wrongOnce = 0;
    for (const auto& [field, n] : wrongByField) wrongOnce += once.contains(field) ? n : 0;
    std::printf("  silently wrong in a value written once (%s): %d\n",
                "agency remark, commission line, name, type, ticket number, locator, flight, class", wrongOnce);
    std::printf("  silently wrong in a value the record holds against another: %d (%.2f %%)\n", wrong - wrongOnce,
                total > 0 ? 100.0 * (wrong - wrongOnce) / total : 0.0);
    return 0;
}
