// Lines where the layout puts them, whole, with their columns in place, and in order.
#include "air/structure_checks.hpp"

#include <algorithm>

#include "air/record_checks.hpp"
#include "text/ascii.hpp"
#include "text/conversion_error.hpp"
#include "text/numbers.hpp"

namespace varnok::air {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Position p (1-based) of the line, or '\0' beyond its end.
char at(std::string_view line, std::size_t p) { return p >= 1 && p <= line.size() ? line[p - 1] : '\0'; }

bool all(std::string_view line, std::size_t a, std::size_t b, bool (*kind)(char)) {
    if (line.size() < b) return false;
    for (std::size_t p = a; p <= b; ++p) {
        if (!kind(line[p - 1])) return false;
    }
    return true;
}

std::string shown(const AirFile& file, std::string_view part) { return text::printable(file.decode(part)); }

[[noreturn]] void flagAt(std::size_t n, std::size_t from, std::size_t to, const std::string& reason) {
    throw ImplausibleTicket(reason, Where{n, from, to});
}

// What stands at a line's columns, for a message: "'12.5x'", or "nothing" past its end.
std::string found(const AirFile& file, std::size_t n, std::size_t a, std::size_t b) {
    const std::string_view part = cutView(file.line(n), a, b);
    return part.empty() ? "nothing (the line ends at column " + std::to_string(file.line(n).size()) + ")"
                        : "'" + shown(file, part) + "'";
}

// Month and day of a YYMMDD date that can be a date.
bool isDate(std::string_view yymmdd) {
    if (yymmdd.size() != 6 || !all(yymmdd, 1, 6, isDigit)) return false;
    const int month = (yymmdd[2] - '0') * 10 + (yymmdd[3] - '0');
    const int day = (yymmdd[4] - '0') * 10 + (yymmdd[5] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The field's columns (on line n, for a field found by scanning) hold what its kind needs; the
// flag names the field and quotes what stands there instead.
void expect(const AirFile& file, const layout::Field& f, std::size_t n = 0) {
    using layout::Kind;
    const std::size_t at = f.lineOf(n);
    const std::string_view line = file.line(at);
    const std::string_view name = f.name;
    const auto fault = [&](const std::string& wanted) {
        flagAt(at, f.from, f.to,
               std::string(name) + ": " + wanted + " expected, found " + found(file, at, f.from, f.to));
    };
    switch (f.kind) {
        case Kind::Digits:
            if (!all(line, f.from, f.to, isDigit)) fault("digits");
            break;
        case Kind::Letters:
            if (!all(line, f.from, f.to, isUpper)) fault("letters");
            break;
        case Kind::Code:
            if (!all(line, f.from, f.to, [](char c) { return isUpper(c) || isDigit(c); })) fault("letters or digits");
            break;
        case Kind::Separator:
            if (cutView(line, f.from, f.to) != std::string_view(&f.mark, 1)) fault("'" + std::string(1, f.mark) + "'");
            break;
        case Kind::Month:
            if (Convert_Month_To_Digit(cutView(line, f.from, f.to)).empty()) fault("JAN to DEC");
            break;
        case Kind::Date:
            if (!all(line, f.from, f.to, isDigit)) fault("digits");
            if (!isDate(cutView(line, f.from, f.to))) {
                flagAt(at, f.from, f.to,
                       std::string(name) + ": '" + shown(file, cutView(line, f.from, f.to)) + "' is no date (YYMMDD)");
            }
            break;
        case Kind::Amount:
        case Kind::Text:
            break;
    }
}

std::size_t firstLine(const AirFile& file, std::string_view tag, std::size_t from = 5) {
    for (std::size_t n = from; n <= file.lineCount(); ++n) {
        if (file.line(n).starts_with(tag)) return n;
    }
    return 0;
}

// The issuing agent's line: the agent's number and sign. A refund's may leave both blank (its
// sign is then on line 2).
void checkAgentLine(const AirFile& file, std::size_t n, bool blankAllowed) {
    const std::string_view line = file.line(n);
    const layout::Field& agent = layout::kAgent;
    if (line.size() < agent.to) {
        flagAt(n, line.size() + 1, agent.to,
               "C- line cut short: it ends at column " + std::to_string(line.size()) + ", " + std::string(agent.name) +
                   " are at " + agent.at(n).columns());
    }
    if (blankAllowed && file.view(agent, n).find_first_not_of(' ') == std::string_view::npos) return;
    expect(file, layout::kAgentNumber, n);
    expect(file, layout::kAgentSign, n);
}

// "D-YYMMDD;YYMMDD;YYMMDD".
void checkDatesLine(const AirFile& file, std::size_t n) {
    using namespace layout;
    for (const Field& f : {kBookedDate, kDatesSeparator1, kChangedDate, kDatesSeparator2, kRecordDate}) {
        expect(file, f, n);
    }
    // The booking was made first, then changed, then this record written: a date before the
    // booking's own is one that changed on the way.
    const std::string_view made = file.view(kBookedDate, n);
    for (const Field& f : {kChangedDate, kRecordDate}) {
        const std::string_view later = file.view(f, n);
        if (later < made) {
            flagAt(n, f.from, f.to,
                   std::string(f.name) + " " + shown(file, later) + " is before the booking's, " + shown(file, made));
        }
    }
}

// "I-001;...": the name is cut from column 9 on, so the line's own number and its ';' must stand
// where they do. The numbers themselves are the booking's and may come in any order.
void checkPassengerLines(const AirFile& file) {
    for (std::size_t n = 5; n <= file.lineCount(); ++n) {
        if (!file.line(n).starts_with(layout::kPassengerNumber.tag)) continue;
        expect(file, layout::kPassengerNumber, n);
        expect(file, layout::kPassengerSeparator, n);
    }
}

// A segment line's separators stand where the layout puts them, and a flown segment has more
// after its date. A four-letter airport or an eighteen-letter city moves the ones after it later by a
// column, never earlier: a separator earlier than its place is a column lost on the way, and a
// line without its sixth separator was cut before its flight's date.
void checkSegmentColumns(const AirFile& file, std::size_t n) {
    const std::string_view line = file.line(n);
    std::size_t from = 0, shift = 0;
    for (const std::size_t place : layout::kSegmentSeparators) {
        const std::size_t p = line.find(';', from);
        if (p == std::string_view::npos) {
            flagAt(n, line.size() + 1, place,
                   "the H- line is cut short: it ends at column " + std::to_string(line.size()) +
                       ", a ';' expected at " + std::to_string(place));
        }
        const std::size_t column = p + 1;
        if (column < place + shift || column > place + shift + 1 || column > place + 2) {
            flagAt(n, place + shift, place + shift,
                   "the H- line's columns are shifted: ';' expected at column " + std::to_string(place + shift) +
                       ", found at " + std::to_string(column));
        }
        shift = column - place;
        from = p + 1;
    }
    if (std::count(line.begin(), line.end(), ';') < 6) {
        flagAt(n, line.size() + 1, line.size() + 1,
               "the H- line is cut short: it ends at column " + std::to_string(line.size()) +
                   " without the flight's details");
    }
}

// The flight segments' columns, where the route, the first flight's date, its number and class
// are cut. Nothing is asked of their order: an H- line's number is the booking's element
// number, so they come in any order and with gaps, a surface part repeats H-000, segments of
// other tickets (U- lines) stand between them, and the itinerary's origin on the G- line is a
// city where the segment names its airport.
void checkSegments(const AirFile& file) {
    for (std::size_t n = 10; n <= file.lineCount(); ++n) {
        if (file.line(n).starts_with(layout::kDeparture.tag)) checkSegmentColumns(file, n);
    }
}

bool isCode(char c) { return isUpper(c) || isDigit(c); }

// One tax item between two ';': a flag (blank new, "O" paid before, "Q" refunded), the currency,
// the amount, a blank, the tax's two-character code, then its nature or blanks. Both the
// agency's layout ("; LYD  27.500 YR VA") and a reservation system's (";OLYD60.000   YQ AC")
// read so. Empty when the item is whole, else what is wrong with it.
std::string taxItemFault(std::string_view item) {
    if (item.size() < 4) return "too short for a currency";
    if (item[0] != ' ' && item[0] != 'O' && item[0] != 'Q') return "its flag is neither blank, 'O' nor 'Q'";
    std::size_t p = 1;
    if (item[0] == ' ' && (item[1] == 'O' || item[1] == 'Q')) ++p;  // "; OLYD": the agency's old tax
    if (!all(item, p + 1, p + 3, isUpper)) return "a currency code expected";
    p += 3;
    while (p < item.size() && item[p] == ' ') ++p;
    const std::size_t amount = p;
    while (p < item.size() && (isDigit(item[p]) || item[p] == '.')) ++p;
    const std::string_view figures = item.substr(amount, p - amount);
    if (figures.empty() || figures.find_first_of("0123456789") == std::string_view::npos ||
        figures.find('.') != figures.rfind('.')) {
        return "an amount expected";
    }
    if (p >= item.size() || item[p] != ' ') return "a blank expected after the amount";
    while (p < item.size() && item[p] == ' ') ++p;
    if (p + 2 > item.size() || !isCode(item[p]) || !isCode(item[p + 1])) return "the tax's code expected";
    p += 2;
    const std::string_view nature = text::trim(item.substr(p));
    if (!nature.empty() &&
        (item[p] != ' ' || nature.size() > 2 || !isCode(nature[0]) || (nature.size() == 2 && !isCode(nature[1])))) {
        return "the tax's nature (two characters) or blanks expected after its code";
    }
    return {};
}

// Whether a fare line names a currency after its fare's own (at 4-6): three capitals standing
// alone.
bool namesTotalCurrency(std::string_view fareLine) {
    for (std::size_t p = 7; p + 2 < fareLine.size(); ++p) {
        const bool three = isUpper(fareLine[p]) && isUpper(fareLine[p + 1]) && isUpper(fareLine[p + 2]);
        const bool alone = !isUpper(fareLine[p - 1]) && (p + 3 == fareLine.size() || !isUpper(fareLine[p + 3]));
        if (three && alone) return true;
    }
    return false;
}

// A tax line's items, each whole, the last closed by its ';': a line cut on the way loses that
// ';', and a cut item would drop a tax or book it under another code.
void checkTaxLine(const AirFile& file, std::size_t n, std::size_t fareLineNumber = 0) {
    const std::string_view line = file.line(n);
    const std::string_view fareLine = file.line(fareLineNumber);
    const std::size_t first = line.find(';');
    const std::size_t end = line.find_last_not_of('\r');
    if (first == std::string_view::npos || end == std::string_view::npos || line[end] != ';') {
        flagAt(n, end == std::string_view::npos ? 1 : end + 1, end == std::string_view::npos ? 1 : end + 1,
               "the tax line is cut short: it must end with ';', found " +
                   found(file, n, end == std::string_view::npos ? 1 : end + 1, end + 1));
    }
    std::string_view newIn;  // the currency of the first new tax
    for (std::size_t start = first; start < end;) {
        const std::size_t close = line.find(';', start + 1);
        const std::string_view item = line.substr(start + 1, close - start - 1);
        if (!item.empty()) {
            if (const std::string fault = taxItemFault(item); !fault.empty()) {
                flagAt(n, start + 2, close, "the tax item '" + shown(file, item) + "': " + fault);
            }
            // The new taxes are collected now, in the one currency of the payment; only taxes
            // paid before ("O") may be in another.
            if (item[0] == ' ' && item[1] != 'O' && item[1] != 'Q') {
                const std::string_view in = item.substr(1, 3);
                if (newIn.empty()) {
                    newIn = in;
                } else if (in != newIn) {
                    flagAt(n, start + 2, start + 4,
                           "the tax item '" + shown(file, item) + "' is in " + shown(file, in) +
                               ", the new taxes before it in " + shown(file, newIn) +
                               ": a line's new taxes are in one currency");
                }
            }
            // Taxes are in a currency of their fare line (its fare's or its total's), when the
            // line names its total's (an exchange's total may stand alone).
            const std::size_t c = item[0] == ' ' && (item[1] == 'O' || item[1] == 'Q') ? 2 : 1;
            if (namesTotalCurrency(fareLine) && fareLine.find(item.substr(c, 3)) == std::string_view::npos) {
                flagAt(n, start + 1 + c, start + 3 + c,
                       "the tax item '" + shown(file, item) + "' is in " + shown(file, item.substr(c, 3)) +
                           ", a currency its fare line (line " + std::to_string(fareLineNumber) + ") does not name");
            }
        }
        start = close;
    }
}

// The fare line a tax line belongs to (K- for KFT, KS- for KST, KN- for KNT): the nearest before
// it, else the first after it; nothing when the record has none.
std::size_t fareLineOf(const AirFile& file, std::size_t taxLine) {
    const std::string_view tax = file.line(taxLine);
    const std::string_view fare = tax.starts_with("KFT") ? "K-" : tax.starts_with("KST") ? "KS-" : "KN-";
    for (std::size_t n = taxLine - 1; n >= 5; --n) {
        if (file.line(n).starts_with(fare)) return n;
    }
    return firstLine(file, fare, taxLine + 1);
}

void checkTaxLines(const AirFile& file) {
    for (std::size_t n = 5; n <= file.lineCount(); ++n) {
        const std::string_view line = file.line(n);
        if (line.starts_with("KFT") || line.starts_with("KST") || line.starts_with("KNT")) {
            checkTaxLine(file, n, fareLineOf(file, n));
        } else if (line.starts_with("KRF")) {
            checkTaxLine(file, n);
        }
    }
}

// A commission line the reader takes a number from: a percentage, or an amount with its "A".
void checkCommissionLines(const AirFile& file) {
    for (std::size_t n = 10; n <= file.lineCount(); ++n) {
        const std::string_view line = file.line(n);
        if (!line.starts_with("FM")) continue;
        std::string rest = stripCommissionMarks(file.decode(line.substr(0, line.find(';'))));
        rest = removeAllIgnoreCase(rest, "A");
        try {
            (void)text::toExtended(text::trim(rest));
        } catch (const text::ConversionError&) {
            flagAt(n, 1, line.find(';') == std::string_view::npos ? line.size() : line.find(';'),
                   "commission line not understood: '" + shown(file, line) + "'");
        }
    }
}

// A ticket number is ten digits, or ten, '-' and two for a conjunction ticket: digits running on
// past them are a number the cut would shorten in silence and post as another ticket's.
void checkTicketLines(const AirFile& file) {
    for (std::size_t n = 5; n <= file.lineCount(); ++n) {
        const std::string_view line = file.line(n);
        if (!line.starts_with(layout::kTicketNumber.tag)) continue;
        const std::size_t from = layout::kTicketNumber.from;
        const std::size_t end = ticketNumberOf(file, n).to + 1;
        if (!isDigit(at(line, end))) continue;
        std::size_t last = end;
        while (isDigit(at(line, last + 1))) ++last;
        flagAt(n, from, last,
               "the ticket number runs on past its digits: " + std::to_string(last - from + 1) + " characters, " +
                   found(file, n, from, std::min<std::size_t>(last, from + 32)) + (last > from + 32 ? "..." : ""));
    }
}

void checkSale(const AirFile& file) {
    // The lines the sale's values are cut from by their number.
    const struct {
        std::size_t n;
        const char* tag;
        const char* what;
    } fixed[] = {{layout::kSaleAgentLine, "C-", "the issuing agent's line (C-)"},
                 {layout::kSaleDatesLine, "D-", "the dates line (D-)"},
                 {layout::kItineraryLine, "G-", "the itinerary line (G-)"}};
    for (const auto& f : fixed) {
        if (!file.hasTag(f.n, f.tag)) {
            flagAt(f.n, 1, 2,
                   std::string(f.what) + " expected here, found '" + shown(file, cutView(file.line(f.n), 1, 20)) + "'");
        }
    }
    checkAgentLine(file, layout::kSaleAgentLine, false);
    checkDatesLine(file, layout::kSaleDatesLine);
    expect(file, layout::kOrigin, layout::kItineraryLine);
    expect(file, layout::kBookingSeparator);
    expect(file, layout::kLocator);
    checkSegments(file);
    checkPassengerLines(file);
    checkTicketLines(file);
    checkCommissionLines(file);
    checkTaxLines(file);
}

// The agency's long line 2 carries the booking's locator, closed by a ';'; a reservation
// system's is short and carries none.
void checkLocatorOnLine2(const AirFile& file) {
    if (file.line(2).size() <= layout::kShortDocumentLine) return;
    expect(file, layout::kDocumentLocator);
    expect(file, layout::kDocumentLocatorEnd);
}

// "DDMMM" at 24-28 of line 2: the day of a refund or void.
void checkEventDay(const AirFile& file) {
    expect(file, layout::kEventDay);
    expect(file, layout::kEventMonth);
}

// A refund line's amounts from column 19 on, each between its ';': empty, a number, a number
// behind its two-letter code ("CP50.000", "XT215.000"), or the closing date ("06MAR26"). A
// blank or a lost ';' inside them would move every amount after it into the next one's place.
std::string refundFieldFault(std::string_view field) {
    if (field.empty()) return {};
    if (field.size() == 7 && all(field, 1, 2, isDigit) && all(field, 3, 5, isUpper) && all(field, 6, 7, isDigit)) {
        return {};
    }
    std::size_t p = 0;
    while (p < field.size() && p < 2 && isUpper(field[p])) ++p;
    const std::string_view figures = field.substr(p);
    const bool number = !figures.empty() && figures.find_first_not_of("0123456789.") == std::string_view::npos &&
                        figures.front() != '.' && figures.back() != '.' && figures.find('.') == figures.rfind('.');
    return number ? std::string{} : "an amount expected";
}

void checkRefundLine(const AirFile& file, std::size_t n) {
    const std::string_view line = file.line(n);
    for (std::size_t start = layout::kRefundAmountsFrom; start <= line.size();) {
        const std::size_t close = std::min(line.find(';', start - 1), line.size());
        const std::string_view field = line.substr(start - 1, close - (start - 1));
        if (const std::string fault = refundFieldFault(field); !fault.empty()) {
            flagAt(n, start, close, "the refund line's field '" + shown(file, field) + "': " + fault);
        }
        start = close + 2;
    }
}

// A refund posts the names of its passenger lines run together: a line doubled on the way would
// post another name. Where the record lists its tickets (T-), each has its one passenger line;
// and no passenger line repeats another's name.
void checkRefundNames(const AirFile& file) {
    const std::size_t from = layout::kPassengerName.from;
    std::size_t names = 0, lastName = 0, tickets = 0, lastTicket = 0;
    for (std::size_t n = 5; n <= file.lineCount(); ++n) {
        if (file.hasTag(n, "T-")) ++tickets, lastTicket = n;
        if (!file.hasTag(n, "I-")) continue;
        const std::string_view name = fieldUpTo(file.line(n), from, ";;", from);
        for (std::size_t m = 5; m < n && !name.empty(); ++m) {
            if (file.hasTag(m, "I-") && fieldUpTo(file.line(m), from, ";;", from) == name) {
                flagAt(n, from, from + name.size() - 1,
                       "the passenger " + shown(file, name) + " is listed twice (line " + std::to_string(m) + ")");
            }
        }
        ++names, lastName = n;
    }
    if (tickets != 0 && names != tickets) {
        flagAt(names > tickets ? lastName : lastTicket, 1, 2,
               "the refund lists " + std::to_string(names) + " passengers and " + std::to_string(tickets) +
                   " tickets: one passenger line for each ticket expected");
    }
}

void checkRefund(const AirFile& file) {
    checkEventDay(file);
    checkLocatorOnLine2(file);
    for (std::size_t n = 5; n <= file.lineCount(); ++n) {
        if (file.hasTag(n, "RFD")) checkRefundLine(file, n);
    }
    checkTaxLines(file);
    const std::size_t r = firstLine(file, "R-");
    if (r != 0) {
        expect(file, layout::kRefundedAirline, r);
        expect(file, layout::kRefundedDash, r);
        expect(file, layout::kRefundedNumber, r);
    }
    for (std::size_t n = 5; n <= file.lineCount(); ++n) {
        if (file.hasTag(n, "C-")) checkAgentLine(file, n, true);
        if (file.hasTag(n, "D-")) checkDatesLine(file, n);
    }
    checkTicketLines(file);
    checkRefundNames(file);
}

void checkVoid(const AirFile& file) {
    checkEventDay(file);
    // The agency's layout starts the body with the airline line, a reservation system's void
    // with its first passenger.
    if (!file.hasTag(5, "A-") && !file.hasTag(5, "I-")) {
        flagAt(5, 1, 2,
               "the airline line (A-) or the first passenger (I-) expected here, found '" +
                   shown(file, cutView(file.line(5), 1, 20)) + "'");
    }
    if (file.hasTag(5, "A-") && !file.hasTag(6, "C-")) {
        flagAt(6, 1, 2,
               "the agent's line (C-) expected after the airline line, found '" +
                   shown(file, cutView(file.line(6), 1, 20)) + "'");
    }
    if (file.hasTag(layout::kVoidAgentLine, "C-")) checkAgentLine(file, layout::kVoidAgentLine, false);
    checkLocatorOnLine2(file);
    checkPassengerLines(file);
    // Each ticket is voided with the passenger beside it: a passenger without a ticket means a
    // ticket line lost on the way, and that ticket would stay sold.
    std::size_t passengers = 0, tickets = 0, lastTicket = 0;
    for (std::size_t n = 5; n <= file.lineCount(); ++n) {
        if (file.hasTag(n, "I-")) ++passengers;
        if (file.hasTag(n, "T-")) ++tickets, lastTicket = n;
    }
    if (passengers != 0 && tickets != 0 && passengers != tickets) {
        flagAt(lastTicket, 1, 2,
               "the void lists " + std::to_string(passengers) + " passengers and " + std::to_string(tickets) +
                   " tickets: one ticket line for each passenger expected");
    }
    // A ticket listed twice would be voided twice, and a void needs each ticket once.
    for (std::size_t n = 5; n <= file.lineCount(); ++n) {
        if (!file.hasTag(n, "T-")) continue;
        for (std::size_t m = 5; m < n; ++m) {
            if (file.hasTag(m, "T-") && file.view(layout::kTicket, m) == file.view(layout::kTicket, n)) {
                flagAt(n, layout::kTicket.from, layout::kTicket.to,
                       "ticket " + shown(file, file.view(layout::kTicket, n)) + " is listed twice (line " +
                           std::to_string(m) + ")");
            }
        }
    }
}

}  // namespace

void checkStructure(const AirFile& file, FileKind kind) {
    switch (kind) {
        case FileKind::Sale:
            checkSale(file);
            break;
        case FileKind::Refund:
            checkRefund(file);
            break;
        case FileKind::Void:
            checkVoid(file);
            break;
        case FileKind::NoTicketET:
        case FileKind::NoTicketBT:
            break;
    }
}

}  // namespace varnok::air
