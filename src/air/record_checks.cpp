// Records that are no ticketing event, the exchange mark, and the plausibility gate.
#include "air/record_checks.hpp"

#include <algorithm>
#include <cmath>

#include "text/ascii.hpp"
#include "text/conversion_error.hpp"
#include "text/dates.hpp"
#include "text/numbers.hpp"

namespace varnok::air {

namespace {

bool digits(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::string trimmed(std::string_view s) { return std::string(text::trim(s)); }

// The first line tagged `tag`, from line 5 on; 0 when there is none.
std::size_t firstLine(const AirFile& file, std::string_view tag) {
    for (std::size_t n = 5; n <= file.lineCount(); ++n) {
        if (file.line(n).starts_with(tag)) return n;
    }
    return 0;
}

bool hasLine(const AirFile& file, std::string_view tag) { return firstLine(file, tag) != 0; }

std::string shown(std::string_view s) { return text::printable(s); }

[[noreturn]] void flag(const std::string& reason, Where where = {}) { throw ImplausibleTicket(reason, where); }

// Where the ticket's field was cut from, when the cut noted it.
Where whereOf(const ParsedTicket& t, const char* field) {
    const Where* where = t.cutFrom.find(field);
    return where == nullptr ? Where{} : *where;
}

// The currency of the total on a sale's fare line: beside a local fare at 30-32, after an
// equivalent at 44-46.
bool currencyCode(std::string_view s) {
    return s.size() == 3 && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Nothing when the line names no currency there (an exchange's total may stand alone).
std::optional<std::string> totalCurrency(std::string_view fareLine) {
    const std::string_view fare = cutView(fareLine, layout::kFareCurrency);
    const std::string_view local = cutView(fareLine, layout::kTotalCurrency);
    const std::string_view after = local == fare ? local : cutView(fareLine, layout::kForeignTotalCurrency);
    if (!currencyCode(after)) return std::nullopt;
    return std::string(after);
}

// The taxes a tax line lists ("KFTF; LYD  20.000 YQ AC; ..."): the new ones, and how many.
// Items flagged "O" were paid on an earlier ticket and "Q" refunded: neither is part of this
// total.
struct ListedTaxes {
    long double sum = 0;
    int items = 0;
};
ListedTaxes newTaxes(const AirFile& file, std::size_t n) {
    const std::string_view taxLine = file.line(n);
    ListedTaxes listed;
    std::size_t start = taxLine.find(';');
    while (start != std::string_view::npos) {
        const std::size_t end = taxLine.find(';', start + 1);
        const std::string_view item = taxLine.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
        const std::size_t column = start + 2;
        start = end;
        // The flag is the item's first character, or its second after a blank (the agency's layout
        // writes "; OLYD  10.000 LY DP").
        const char mark = item.size() > 1 && item[0] == ' ' && (item[1] == 'O' || item[1] == 'Q') ? item[1] : item[0];
        if (item.size() < 5 || mark == 'O' || mark == 'Q') continue;
        const std::string amount = trimmed(file.decode(item.substr(4, 9)));
        if (amount.empty()) continue;
        try {
            listed.sum += text::toExtended(amount);
            ++listed.items;
        } catch (const text::ConversionError&) {
            throw ImplausibleTicket("taxes: '" + shown(file.decode(item)) + "' holds no amount",
                                    Where{n, column, column + item.size() - 1});
        }
    }
    return listed;
}

// A total and its parts, each rounded by the reservation system, may be a unit of the total's
// last decimal apart.
long double roundingOf(std::string_view amount) {
    const auto point = amount.find('.');
    long double unit = 1;
    if (point != std::string_view::npos) {
        for (std::size_t i = point + 1; i < amount.size() && amount[i] >= '0' && amount[i] <= '9'; ++i) unit /= 10;
    }
    return unit + 1e-9L;
}

// A fare and its total are in one currency and written to its decimals: a total that shows
// fewer (a line cut inside it) is held to the finer of the two.
long double roundingOf(std::string_view total, std::string_view part) {
    return std::min(roundingOf(total), roundingOf(text::trim(part)));
}

std::size_t lastLine(const AirFile& file, std::string_view tag) {
    std::size_t found = 0;
    for (std::size_t n = 5; n <= file.lineCount(); ++n) {
        if (file.line(n).starts_with(tag)) found = n;
    }
    return found;
}

// The value of a ticket's amount, where its text is one.
std::optional<long double> valueIfAny(const Amount& amount) {
    if (const auto& money = amount.converted()) return money->value();
    return std::nullopt;
}

std::optional<long double> amountIfAny(std::string_view text) {
    const std::string_view t = text::trim(text);
    if (t.empty()) return std::nullopt;
    try {
        return text::toExtended(t);
    } catch (const text::ConversionError&) {
        return std::nullopt;
    }
}

bool figure(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// An amount the fare line's rules cut by its columns starts where its column does: a figure
// just before it is a number the columns cut through, the line having lost or gained a column
// on the way, and the rules would read the rest of it.
void checkAmountColumns(const AirFile& file, const ParsedTicket& t, std::size_t fareLine) {
    for (const char* field : {"AirFare", "AirGrandTOT"}) {
        const Where w = whereOf(t, field);
        if (w.line != fareLine || w.from < 2) continue;
        const std::string_view line = file.line(fareLine);
        if (w.from - 1 <= line.size() && figure(line[w.from - 2]) && w.from <= line.size() &&
            figure(line[w.from - 1])) {
            throw ImplausibleTicket(
                std::string(field) + ": the amount at " + w.columns() + " begins inside a number ('" +
                    shown(file.decode(cutView(line, w.from - 1, w.to))) + "'): the fare line's columns have moved",
                w);
        }
    }
}

// A sale's total is its fare (or the fare's equivalent) and the taxes its tax line lists; an
// exchange collects at least the new taxes, the rest being the fare's difference. A tax line
// that lists nothing gives no parts to add up: the taxes are then the rest of the total.
void checkSaleFare(const AirFile& file, const ParsedTicket& t) {
    const std::size_t fareLine = lastLine(file, "K-");
    if (fareLine == 0) return;
    const std::string_view taxLine = file.line(fareLine + 1);
    const bool listed = taxLine.starts_with("KFT") || taxLine.starts_with("KST") || taxLine.starts_with("KNT");
    const ListedTaxes taxes = listed ? newTaxes(file, fareLine + 1) : ListedTaxes{};
    const long double total = t.AirGrandTOT.get("AirGrandTOT").value();
    const long double base = t.AirFare.get("AirFare").value();
    const long double rounding = roundingOf(t.AirGrandTOT.written(), t.AirFare.written());
    const Where where{fareLine};
    checkAmountColumns(file, t, fareLine);
    // The agency's layout writes the total twice, each after its currency: the two agree.
    const std::string_view fare = file.line(fareLine);
    const std::string_view in = cutView(fare, layout::kTotalCurrency);
    if (currencyCode(in) && in == cutView(fare, layout::kForeignTotalCurrency)) {
        const auto first = amountIfAny(file.decode(cutView(fare, layout::kTotal)));
        const auto second = amountIfAny(file.decode(cutView(fare, layout::kForeignTotal)));
        if (first && second && std::fabs(*first - *second) > rounding) {
            throw ImplausibleTicket("total: the fare line writes its total twice, " +
                                        trimmed(file.decode(cutView(fare, layout::kTotal))) + " and " +
                                        trimmed(file.decode(cutView(fare, layout::kForeignTotal))),
                                    layout::kTotal.at(fareLine));
        }
    }
    if (t.AirTktStatus == "EX") {
        // An exchange's fare is what it collects less its new taxes, and only its tax line tells
        // those from the old ones: without it, the taxes would be booked as fare.
        if (!listed) {
            throw ImplausibleTicket(
                "exchange: no tax line follows the fare line, so its new taxes cannot be told "
                "from its fare",
                where);
        }
        if (total < taxes.sum - rounding) {
            throw ImplausibleTicket("exchange: the fare line collects " + t.AirGrandTOT.written() +
                                        ", less than the new taxes " + text::formatAmount(taxes.sum) + " of line " +
                                        std::to_string(fareLine + 1),
                                    where);
        }
        return;
    }
    if (t.AirTktStatus != "NW") return;
    if (taxes.items > 0 && std::fabs(total - base - taxes.sum) > rounding) {
        throw ImplausibleTicket("total: the fare line's total " + t.AirGrandTOT.written() + " is not the fare " +
                                    t.AirFare.written() + " plus the taxes of line " + std::to_string(fareLine + 1) +
                                    " (" + text::formatAmount(taxes.sum) + "), which make " +
                                    text::formatAmount(base + taxes.sum),
                                where);
    }
    // Taxes the line does not list are booked as XT, the rest of the total; a total that falls
    // short of the fare would book a negative XT.
    if (total - base < -rounding) {
        throw ImplausibleTicket("total: " + t.AirGrandTOT.written() + " is less than the fare " + t.AirFare.written(),
                                where);
    }
    // Taxes always come with their tax line after the fare line: without it (or with one that
    // lists nothing) they could not be split, and a tax line lost or cut on the way would book
    // every tax as XT.
    if (taxes.items == 0 && total - base > rounding) {
        throw ImplausibleTicket("taxes: the total " + t.AirGrandTOT.written() + " is more than the fare " +
                                    t.AirFare.written() + ", and " +
                                    (listed ? "the tax line (line " + std::to_string(fareLine + 1) + ") lists none"
                                            : std::string("no tax line follows the fare line")),
                                where);
    }
}

// The refund line's parts add up where the record gives them: the fare refunded is the fare
// paid less the fare used, and the total is the fare refunded and the taxes, less the fee.
void checkRefund(const AirFile& file, const ParsedTicket& t) {
    if (trimmed(t.AirGrandTOT.written()).empty()) flag("refund without refunded total");
    if (t.AirFMComm.written().find_first_of("Aa/") != std::string::npos) {
        flag("commission: '" + shown(t.AirFMComm.written()) + "' is an amount, not understood on a refund");
    }
    const std::size_t refundLine = lastLine(file, "RF");
    const Where where{refundLine};
    const auto paid = valueIfAny(t.AirFare);
    const auto used = valueIfAny(t.AirFareused);
    const auto refunded = valueIfAny(t.AirFarerefund);
    const auto taxes = valueIfAny(t.AirTaxRefund);
    const auto fee = valueIfAny(t.Aircanx);
    const auto total = valueIfAny(t.AirGrandTOT);
    const long double rounding = roundingOf(trimmed(t.AirGrandTOT.written()), t.AirFarerefund.written());
    if (paid && used && refunded && std::fabs(*paid - *used - *refunded) > rounding) {
        throw ImplausibleTicket("refund: the fare refunded " + trimmed(t.AirFarerefund.written()) +
                                    " is not the fare paid " + trimmed(t.AirFare.written()) + " less the fare used " +
                                    trimmed(t.AirFareused.written()),
                                where);
    }
    // The taxes refunded come with their tax line (KRF), which splits them by code: without it
    // every tax would be booked as XT. What it lists is part of the taxes refunded, never more.
    const std::size_t taxLine = refundLine == 0 ? 0 : refundTaxLine(file, refundLine);
    const bool hasTaxLine = taxLine != 0 && file.line(taxLine).starts_with("KRF");
    if (refundLine != 0 && taxes && *taxes > rounding && !hasTaxLine) {
        throw ImplausibleTicket("refund: the refund line gives taxes of " + trimmed(t.AirTaxRefund.written()) +
                                    ", and no tax line (KRF) follows it",
                                where);
    }
    if (hasTaxLine && taxes) {
        const ListedTaxes listed = newTaxes(file, taxLine);
        if (listed.sum > *taxes + rounding) {
            throw ImplausibleTicket("refund: the taxes of line " + std::to_string(taxLine) + " (" +
                                        text::formatAmount(listed.sum) + ") are more than the taxes refunded " +
                                        trimmed(t.AirTaxRefund.written()),
                                    where);
        }
    }
    if (refunded && taxes && total && std::fabs(*refunded + *taxes - fee.value_or(0) - *total) > rounding) {
        throw ImplausibleTicket("refund: the total " + trimmed(t.AirGrandTOT.written()) + " is not the fare refunded " +
                                    trimmed(t.AirFarerefund.written()) + " and the taxes " +
                                    trimmed(t.AirTaxRefund.written()) + " less the fee " +
                                    (fee ? trimmed(t.Aircanx.written()) : std::string("0")) + ", which make " +
                                    text::formatAmount(*refunded + *taxes - fee.value_or(0)),
                                where);
    }
}

// The airline of the ticket line is the airline line A- names ("A-TURKISH AIRLINES;TK 2350":
// code 235 and its check digit), where it names one.
void checkCarrier(const AirFile& file, const ParsedTicket& t) {
    const std::size_t n = firstLine(file, "A-");
    if (n == 0) return;
    const std::string_view line = file.line(n);
    const std::size_t semicolon = line.find(';');
    if (semicolon == std::string_view::npos) return;
    const std::string_view code = line.substr(semicolon + 1);
    if (code.size() < 6 || code[2] != ' ' || !digits(code.substr(3, 3))) return;
    if (code.substr(3, 3) != t.Aircarriercod) {
        throw ImplausibleTicket("airline: the ticket's airline code " + shown(t.Aircarriercod) +
                                    " is not the one the airline line names (" + shown(code.substr(0, 6)) + ")",
                                Where{n, semicolon + 5, semicolon + 7});
    }
}

}  // namespace

std::optional<ImplausibleTicket> recordCurrencyFlag(const AirFile& file, FileKind kind, std::string_view currency,
                                                    const Books& books) {
    if (kind == FileKind::Sale) {
        const std::size_t fareLine = firstLine(file, "K-");
        if (fareLine == 0) return std::nullopt;
        const std::string_view fare = file.line(fareLine);
        const auto totalIn = totalCurrency(fare);
        if (!currency.empty() && totalIn && *totalIn != currency) {
            const layout::Field& at = cutView(fare, layout::kTotalCurrency) == *totalIn ? layout::kTotalCurrency
                                                                                        : layout::kForeignTotalCurrency;
            return ImplausibleTicket("currency: the total is in " + *totalIn + ", the books are kept in " +
                                         std::string(currency) + " (fare line '" + shown(file.decode(fare)) + "')",
                                     at.at(fareLine));
        }
        // A fare and total both in a currency other than the books': the fare line's rules cut a
        // foreign fare's equivalent in the books' currency, which such a line does not have.
        const std::string_view fareIn = cutView(fare, layout::kFareCurrency);
        if (fareIn != books.currency && currencyCode(fareIn) && cutView(fare, layout::kTotalCurrency) == fareIn) {
            return ImplausibleTicket("currency: the fare line is wholly in " + std::string(fareIn) + ", with no " +
                                         books.currency + " equivalent",
                                     layout::kFareCurrency.at(fareLine));
        }
        return std::nullopt;
    }
    if (kind != FileKind::Refund || currency.empty()) return std::nullopt;
    const std::size_t rf = lastLine(file, "RF");  // the refund line the cut reads
    if (rf != 0) {
        // "RFDF;05MAR26;I;LYD500.000;..." from the reservation system, "RFDLYD;RF12DEC26;;..." in
        // the agency's own layout: the amounts start at 19 in both.
        const std::string_view line = file.line(rf);
        const std::string_view late = cutView(line, layout::kRefundCurrency);
        const std::string_view agency = cutView(line, layout::kAgencyRefundCurrency);
        const layout::Field& at = currencyCode(late) ? layout::kRefundCurrency : layout::kAgencyRefundCurrency;
        const std::string in = currencyCode(late)     ? std::string(late)
                               : currencyCode(agency) ? std::string(agency)
                                                      : std::string(currency);
        if (in != currency) {
            return ImplausibleTicket("currency: the refund is in " + (in.empty() ? std::string("no currency") : in) +
                                         ", the books are kept in " + std::string(currency),
                                     at.at(rf));
        }
    }
    return std::nullopt;
}

std::string paxAgeOf(std::string_view nameLine) {
    if (nameLine.find("(CHD)") != std::string_view::npos) return "CHD";
    if (nameLine.find("(INF)") != std::string_view::npos) return "INF";
    return "ADT";
}

std::optional<std::string> exchangedTicket(std::string_view line) {
    if (!line.starts_with(layout::kExchangedAirline.tag) || !digits(cutView(line, layout::kExchangedAirline))) {
        return std::nullopt;
    }
    const std::string_view number = cutView(line, layout::kExchangeDash) == "-"
                                        ? cutView(line, layout::kExchangedNumber)
                                        : cutView(line, layout::kExchangedNumberNoDash);
    if (number.size() != 10 || !digits(number)) return std::nullopt;
    return std::string(number);
}

void checkSlotHasName(const TicketSlots& slots, int slot) {
    if (slot < 1 || slot > kSlotCount) return;
    const auto i = static_cast<std::size_t>(slot - 1);
    if (slots.airxnames[i].empty() && !slots.airxtkts[i].empty()) {
        flag("passenger name: missing for ticket " + shown(slots.aircarriercode[i]) + "-" + shown(slots.airxtkts[i]));
    }
}

void checkTicketCount(const ParsedTicket& t, const TicketSlots& slots) {
    const int names = slots.counterpax - 1;
    const int tickets = slots.countertkts - 1;
    const std::string held =
        std::to_string(names) + " passenger line(s) (I-) and " + std::to_string(tickets) + " ticket line(s) (T-)";
    if (names > tickets) flag("passenger without a ticket: the file holds " + held);
    if (tickets > names) flag("ticket without a passenger: the file holds " + held);
    const int count = saleTicketCount(t);
    if (count != tickets) {
        flag("ticket count: line 4 says " + shown(t.AirtktcountInFile) + ", the file holds " + std::to_string(tickets) +
                 " ticket(s)",
             layout::kTicketCount.at());
    }
    if (tickets > kSlotCount) {
        flag("ticket count: " + std::to_string(tickets) + " tickets in one file, more than the " +
             std::to_string(kSlotCount) + " a file is read for");
    }
}

namespace {

// The dates the postings store: one the record gets wrong would fail the posting itself.
void checkDate(const ParsedTicket& t, const char* field, const std::string& value) {
    try {
        (void)text::parseDate(value);
    } catch (const text::ConversionError&) {
        flag(std::string(field) + ": '" + shown(value) + "' is not a date", whereOf(t, field));
    }
}

std::size_t characters(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Texts of the record that the books keep in columns of a fixed width; the server would refuse
// a longer one in the middle of the posting.
void checkWidths(const ParsedTicket& t) {
    struct Width {
        const char* field;
        const std::string* value;
        std::size_t most;
    };
    for (const Width& w : {Width{"AirPaxName", &t.AirPaxName, 150}, Width{"AirPNR", &t.AirPNR, 20},
                           Width{"AirPNRIssueSign", &t.AirPNRIssueSign, 10}, Width{"airfo1", &t.airfo1, 20},
                           Width{"AirRemarks", &t.AirRemarks, 255}}) {
        const std::size_t n = characters(*w.value);
        if (n > w.most) {
            flag(std::string(w.field) + ": " + std::to_string(n) + " characters, more than the " +
                 std::to_string(w.most) + " the books keep");
        }
    }
}

}  // namespace

namespace {

// A fare line as the operator reads it: its text without the empty fields and doubled blanks.
std::string fareText(const AirFile& file, std::string_view tag) {
    const std::size_t n = firstLine(file, tag);
    if (n == 0) return "none";
    std::string text = file.decode(file.line(n));
    while (!text.empty() && (text.back() == ';' || text.back() == ' ')) text.pop_back();
    std::string out;
    for (const char c : text) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return "'" + shown(out) + "'";
}

// A page is a whole record only with its own booking block. A fare is not borrowed from
// another page: the reader reads one file at a time, and the other page's fare may be for
// other passengers (a child's, say), so a page without its own is left to the operator.
std::optional<NotATicket> pageWithoutItsBooking(const AirFile& file, const Page& page) {
    const std::string which = "page " + std::to_string(page.number) + " of " + std::to_string(page.of);
    if (!hasLine(file, "A-")) return NotATicket{"page", which + " without its booking block (no A- line): not posted"};
    const std::size_t fare = firstLine(file, "K-");
    if (fare == 0) {
        return NotATicket{"page", which + " names no fare line of its own (K-): not posted"};
    }
    for (const std::string_view tag : {"I-", "T-"}) {
        const std::size_t at = firstLine(file, tag);
        if (at != 0 && at < fare) {
            return NotATicket{"page", which + ": its booking block is cut short (" + std::string(tag) +
                                          " line before the fare line): not posted"};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Page> pageOf(const AirFile& file) {
    const std::string_view page = file.view(layout::kPage);
    if (page.size() != 3 || !digits(page.substr(0, 1)) || page[1] != '/' || !digits(page.substr(2, 1))) {
        return std::nullopt;
    }
    const Page p{page[0] - '0', page[2] - '0'};
    if (p.of <= 1) return std::nullopt;
    return p;
}

std::optional<NotATicket> notATicket(const AirFile& file, FileKind kind) {
    const std::string_view first = file.line(1);
    if (!first.starts_with("AIR-")) return NotATicket{"not-air", "not an AIR record"};
    if (file.view(layout::kRecordFamily) == "AIR-BLK" && file.view(layout::kRecordTypeMark) == ";") {
        const std::string type = file.cut(layout::kRecordType);
        if (type == "7D") return NotATicket{"EMD", "EMD record: not posted"};
        if (type == "7M") return NotATicket{"MCO", "MCO record: not posted"};
        if (type == "IB") return NotATicket{"invoice", "invoice record (IB): not a ticketing event, not posted"};
        if (type != "7A" && type != "RF" && type != "MA") {
            return NotATicket{"other-record", "record type '" + type + "': not a ticketing event, not posted"};
        }
    }
    const std::string_view status = file.view(layout::kStatusWord);
    if (status == "RSTD") return NotATicket{"restore", "restore of a voided ticket: not posted"};
    if (status == "TRFX") return NotATicket{"refund-cancel", "refund cancelled: not posted"};
    if (status == "VOID" && hasLine(file, "R-")) return NotATicket{"refund-cancel", "refund voided: not posted"};
    // A void of a refund has a blank document letter on its T- line, with or without its R- line.
    if (status == "VOID") {
        for (std::size_t n = 5; n <= file.lineCount(); ++n) {
            if (file.hasTag(n, "T- ")) return NotATicket{"refund-cancel", "refund voided: not posted"};
        }
    }
    // A word the reader does not know, with a date behind it, is some event of its own: read as
    // a sale it would post nothing and leave no trace.
    if (status != "VOID" && !text::trim(status).empty() && !text::trim(file.view(layout::kEventDayMonth)).empty()) {
        return NotATicket{"unknown-status", "unknown status word '" + shown(status) + "'"};
    }
    if (kind == FileKind::Sale) {
        if (const auto page = pageOf(file)) {
            if (auto cut = pageWithoutItsBooking(file, *page)) return cut;
        }
        const std::size_t fare = firstLine(file, "K-");
        if (fare == 0) return NotATicket{"no-fare", "record without a fare line: not posted"};
        if (file.line(fare).substr(2).find_first_not_of("; ") == std::string_view::npos) {
            if (hasLine(file, "KS-") || hasLine(file, "KN-")) {
                // Both fares as the record gives them, for the operator who posts the ticket by hand.
                return NotATicket{"net-fare", "net/selling fare only: not posted (net fare " + fareText(file, "KN-") +
                                                  ", selling fare " + fareText(file, "KS-") + ")"};
            }
            return NotATicket{"no-fare", "record with an empty fare line: not posted"};
        }
    }
    return std::nullopt;
}

void checkPlausible(const AirFile& file, FileKind kind, const ParsedTicket& t) {
    if (t.Aircarriercod.size() != 3 || !digits(t.Aircarriercod)) {
        flag("airline code: '" + shown(t.Aircarriercod) + "' is not 3 digits", whereOf(t, "Aircarriercod"));
    }
    const std::string_view ticket = t.Airtktno;
    const bool conjunction = ticket.size() == 13 && ticket[10] == '-' && digits(ticket.substr(11));
    if (!digits(ticket.substr(0, 10)) || (ticket.size() != 10 && !conjunction)) {
        flag("ticket number: '" + shown(ticket) + "' is not 10 digits (with an optional -NN)", whereOf(t, "Airtktno"));
    }
    if (text::trim(t.AirPaxName).empty()) flag("passenger name: missing");
    const std::pair<const char*, const std::string*> texts[] = {
        {"AirPaxName", &t.AirPaxName},   {"Airtktno", &t.Airtktno},
        {"AirPNR", &t.AirPNR},           {"airfo1", &t.airfo1},
        {"AirFlightNo", &t.AirFlightNo}, {"AirtktClass", &t.AirtktClass},
        {"AirAgentID", &t.AirAgentID},   {"AirPNRIssueSign", &t.AirPNRIssueSign}};
    for (const auto& [name, value] : texts) {
        if (!text::isPrintable(*value)) {
            flag(std::string("control character in ") + name + ": '" + shown(*value) + "'", whereOf(t, name));
        }
    }
    for (const auto& point : t.AirRouts) {
        if (!text::isPrintable(point)) flag("control character in AirRouts: '" + shown(point) + "'");
    }
    checkWidths(t);
    if (kind == FileKind::Sale) {
        try {
            (void)text::parseDate(t.AirEventDate);
        } catch (const text::ConversionError&) {
            flag("first flight has no date ('" + shown(t.AirEventDate) + "')", whereOf(t, "AirEventDate"));
        }
        checkDate(t, "AirIssueDate", t.AirIssueDate);
        checkDate(t, "AirFlightDate", t.AirFlightDate);
        checkSaleFare(file, t);
        checkCarrier(file, t);
    } else if (kind == FileKind::Refund) {
        checkDate(t, "AirRefundDate", t.AirRefundDate);
        checkRefund(file, t);
        checkCarrier(file, t);
    } else {
        checkDate(t, "AirEventDate", t.AirEventDate);
        checkCarrier(file, t);  // the agency's void names its airline; a reservation system's does not
    }
}

bool hasEndLine(const AirFile& file) {
    // Blanks and the end-of-file mark some editors leave are no line of the record.
    constexpr std::string_view kBlank = " \t\x1a";
    for (std::size_t n = file.lineCount(); n >= 1; --n) {
        std::string_view line = file.line(n);
        const auto first = line.find_first_not_of(kBlank);
        if (first == std::string_view::npos) continue;
        line = line.substr(first, line.find_last_not_of(kBlank) - first + 1);
        return line == "ENDX" || line == "END";
    }
    return false;
}

}  // namespace varnok::air
