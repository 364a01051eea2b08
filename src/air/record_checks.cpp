// Records that are no ticketing event, the exchange mark, and the plausibility gate.
#include "air/record_checks.hpp"

#include <algorithm>
#include <cmath>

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

// A text as the log shows it: control characters as \xNN.
std::string shown(std::string_view s) {
    std::string out;
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

[[noreturn]] void flag(const std::string& reason) { throw ImplausibleTicket(reason); }

// The currency of the total on a sale's fare line: beside a local fare at 30-32, after an
// equivalent at 44-46.
bool currencyCode(std::string_view s) {
    return s.size() == 3 && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Nothing when the line names no currency there (an exchange's total may stand alone).
std::optional<std::string> totalCurrency(std::string_view fareLine) {
    const std::string_view fare = cutView(fareLine, 4, 6);
    const std::string_view local = cutView(fareLine, 30, 32);
    const std::string_view after = local == fare ? local : cutView(fareLine, 44, 46);
    if (!currencyCode(after)) return std::nullopt;
    return std::string(after);
}

// The new taxes of a tax line ("KFTF; LYD  20.000 YQ AC; ..."): items flagged "O" were paid
// on an earlier ticket and "Q" refunded, so neither is part of this total.
long double newTaxes(const AirFile& file, std::string_view taxLine) {
    long double sum = 0;
    std::size_t start = taxLine.find(';');
    while (start != std::string_view::npos) {
        const std::size_t end = taxLine.find(';', start + 1);
        const std::string_view item = taxLine.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
        start = end;
        if (item.size() < 5 || item[0] == 'O' || item[0] == 'Q') continue;
        const std::string amount = trimmed(file.decode(item.substr(4, 9)));
        if (amount.empty()) continue;
        try {
            sum += text::toExtended(amount);
        } catch (const text::ConversionError&) {
            flag("taxes: '" + shown(file.decode(item)) + "' holds no amount");
        }
    }
    return sum;
}

void checkSaleFare(const AirFile& file, const ParsedTicket& t) {
    const std::size_t fareLine = firstLine(file, "K-");
    if (fareLine == 0) return;
    // A reissue settles old and new taxes against each other: only a new ticket adds up simply.
    if (t.AirTktStatus != "NW") return;
    const std::string_view taxLine = file.line(fareLine + 1);
    const bool listed = taxLine.starts_with("KFT") || taxLine.starts_with("KST") || taxLine.starts_with("KNT");
    const long double taxes = listed ? newTaxes(file, taxLine) : 0;
    const long double total = amountOf(t.AirGrandTOT, "AirGrandTOT");
    const long double base = amountOf(t.AirFare, "AirFare");
    // Taxes the line does not list are booked as XT, the rest of the total; a total that falls
    // short of the fare and the listed taxes would book a negative XT.
    if (total - base - taxes < -0.0015L) {
        flag("total: " + t.AirGrandTOT + " is less than the fare " + t.AirFare + " plus the listed taxes " +
             text::formatAmount(taxes));
    }
}

void checkRefund(const ParsedTicket& t) {
    if (trimmed(t.AirGrandTOT).empty()) flag("refund without refunded total");
    if (t.AirFMComm.find_first_of("Aa/") != std::string::npos) {
        flag("commission: '" + shown(t.AirFMComm) + "' is an amount, not understood on a refund");
    }
}

}  // namespace

void checkRecordCurrency(const AirFile& file, FileKind kind, std::string_view currency) {
    if (kind == FileKind::Sale) {
        const std::size_t fareLine = firstLine(file, "K-");
        if (fareLine == 0) return;
        const std::string_view fare = file.line(fareLine);
        const auto totalIn = totalCurrency(fare);
        if (!currency.empty() && totalIn && *totalIn != currency) {
            flag("currency: the total is in " + *totalIn + ", the books are kept in " + std::string(currency) +
                 " (fare line '" + shown(file.decode(fare)) + "')");
        }
        // A fare and total both in a currency other than the dinar: the fare line's rules cut a
        // foreign fare's dinar equivalent, which such a line does not have.
        const std::string_view fareIn = cutView(fare, 4, 6);
        if (fareIn != "LYD" && currencyCode(fareIn) && cutView(fare, 30, 32) == fareIn) {
            flag("currency: the fare line is wholly in " + std::string(fareIn) + ", with no dinar equivalent");
        }
        return;
    }
    if (kind != FileKind::Refund || currency.empty()) return;
    const std::size_t rf = firstLine(file, "RF");
    if (rf != 0) {
        // "RFDF;05MAR26;I;LYD500.000;..." from the reservation system, "RFDLYD;RF12DEC26;;..." in
        // the agency's own layout: the amounts start at 19 in both.
        const std::string_view line = file.line(rf);
        const std::string in = currencyCode(cutView(line, 16, 18)) ? std::string(cutView(line, 16, 18))
                               : currencyCode(cutView(line, 4, 6)) ? std::string(cutView(line, 4, 6))
                                                                   : std::string(currency);
        if (in != currency) {
            flag("currency: the refund is in " + (in.empty() ? std::string("no currency") : in) +
                 ", the books are kept in " + std::string(currency));
        }
    }
}

std::string paxAgeOf(std::string_view nameLine) {
    if (nameLine.find("(CHD)") != std::string_view::npos) return "CHD";
    if (nameLine.find("(INF)") != std::string_view::npos) return "INF";
    return "ADT";
}

std::optional<std::string> exchangedTicket(std::string_view line) {
    if (!line.starts_with("FO") || !digits(cutView(line, 3, 5))) return std::nullopt;
    const std::string_view number = cutView(line, 6, 6) == "-" ? cutView(line, 7, 16) : cutView(line, 6, 15);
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

std::optional<NotATicket> notATicket(const AirFile& file, FileKind kind) {
    const std::string_view first = file.line(1);
    if (!first.starts_with("AIR-")) return NotATicket{"not-air", "not an AIR record"};
    if (cutView(first, 1, 7) == "AIR-BLK" && cutView(first, 11, 11) == ";") {
        const std::string type = file.cut(1, 12, 13);
        if (type == "7D") return NotATicket{"EMD", "EMD record: not posted"};
        if (type == "7M") return NotATicket{"MCO", "MCO record: not posted"};
        if (type == "IB") return NotATicket{"invoice", "invoice record (IB): not a ticketing event, not posted"};
        if (type != "7A" && type != "RF" && type != "MA") {
            return NotATicket{"other-record", "record type '" + type + "': not a ticketing event, not posted"};
        }
    }
    const std::string_view page = cutView(file.line(2), 16, 18);
    if (page.size() == 3 && digits(page.substr(0, 1)) && page[1] == '/' && digits(page.substr(2, 1)) &&
        page[2] != '1') {
        return NotATicket{"page", "page " + std::string(page.substr(0, 1)) + " of " + std::string(page.substr(2, 1)) +
                                      " of a longer record: not posted"};
    }
    const std::string_view status = cutView(file.line(2), 20, 23);
    if (status == "RSTD") return NotATicket{"restore", "restore of a voided ticket: not posted"};
    if (status == "TRFX") return NotATicket{"refund-cancel", "refund cancelled: not posted"};
    if (status == "VOID" && hasLine(file, "R-")) return NotATicket{"refund-cancel", "refund voided: not posted"};
    if (kind == FileKind::Sale) {
        const std::size_t fare = firstLine(file, "K-");
        if (fare == 0) return NotATicket{"no-fare", "record without a fare line: not posted"};
        if (file.line(fare).substr(2).find_first_not_of("; ") == std::string_view::npos) {
            if (hasLine(file, "KS-") || hasLine(file, "KN-")) {
                return NotATicket{"net-fare", "net/selling fare only: not posted"};
            }
            return NotATicket{"no-fare", "record with an empty fare line: not posted"};
        }
    }
    return std::nullopt;
}

void checkPlausible(const AirFile& file, FileKind kind, const ParsedTicket& t) {
    if (t.Aircarriercod.size() != 3 || !digits(t.Aircarriercod)) {
        flag("airline code: '" + shown(t.Aircarriercod) + "' is not 3 digits");
    }
    const std::string_view ticket = t.Airtktno;
    const bool conjunction = ticket.size() == 13 && ticket[10] == '-' && digits(ticket.substr(11));
    if (!digits(ticket.substr(0, 10)) || (ticket.size() != 10 && !conjunction)) {
        flag("ticket number: '" + shown(ticket) + "' is not 10 digits (with an optional -NN)");
    }
    if (text::trim(t.AirPaxName).empty()) flag("passenger name: missing");
    const std::pair<const char*, const std::string*> texts[] = {
        {"AirPaxName", &t.AirPaxName},   {"Airtktno", &t.Airtktno},
        {"AirPNR", &t.AirPNR},           {"airfo1", &t.airfo1},
        {"AirFlightNo", &t.AirFlightNo}, {"AirtktClass", &t.AirtktClass},
        {"AirAgentID", &t.AirAgentID},   {"AirPNRIssueSign", &t.AirPNRIssueSign}};
    for (const auto& [name, value] : texts) {
        if (shown(*value) != *value) flag(std::string("control character in ") + name + ": '" + shown(*value) + "'");
    }
    for (const auto& point : t.AirRouts) {
        if (shown(point) != point) flag("control character in AirRouts: '" + shown(point) + "'");
    }
    if (kind == FileKind::Sale) {
        try {
            (void)text::parseDate(t.AirEventDate);
        } catch (const text::ConversionError&) {
            flag("first flight has no date ('" + shown(t.AirEventDate) + "')");
        }
        checkSaleFare(file, t);
    } else if (kind == FileKind::Refund) {
        checkRefund(t);
    }
}

}  // namespace varnok::air
