// Cutting a refund file and a void file.
#include <cstdio>

#include "air/extraction.hpp"
#include "air/record_checks.hpp"
#include "text/numbers.hpp"

namespace varnok::air {
namespace {

std::string twoDigitYear(const text::Date& d) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", d.year % 100);
    return buf;
}

// Positions from `a` to `b` of the refund line; empty when the end comes before the start.
std::string between(const AirFile& file, std::string_view line, std::size_t a, std::size_t b) {
    if (b < a) return "";
    return file.decode(cutView(line, a, b));
}

void fillNameAndTicketSlots(const AirFile& file, TicketSlots& slots) {
    for (std::size_t n = 5; n <= file.lineCount(); ++n) {
        const std::string_view line = file.line(n);
        if (line.starts_with(layout::kPassengerName.tag)) {
            if (slots.counterpax <= kSlotCount) {
                slots.airxnames[static_cast<std::size_t>(slots.counterpax - 1)] = passengerName(file, n);
            }
            ++slots.counterpax;
        } else if (line.starts_with("T-")) {
            takeTicketLine(file, n, slots);
        }
    }
}

// The passenger, ticket, commission, operator and date lines; gives the refund line's number
// (line 1 stands in for a record without an "RF" line, and line 2 for its tax line).
bool letters(std::string_view s) { return s.size() == 2 && s[0] >= 'A' && s[0] <= 'Z' && s[1] >= 'A' && s[1] <= 'Z'; }

std::size_t scanRefundLines(const AirFile& file, ParsedTicket& t, bool scanIssuingAgent) {
    std::size_t refundLine = 1;
    bool firstName = true;
    bool signed_ = false;
    for (std::size_t n = 5; n <= file.lineCount(); ++n) {
        const std::string_view line = file.line(n);
        if (line.starts_with(layout::kPassengerName.tag)) {
            t.AirPaxName += passengerName(file, n);
            // A child's or infant's refund is booked as such, as its sale was.
            if (firstName) t.AirPaxAge = paxAgeOf(line);
            firstName = false;
        } else if (line.starts_with("RF")) {
            refundLine = n;
        } else if (line.starts_with("FM")) {
            // Up to the first ";" as on a sale: of "FM*M*5;P1" the whole line would leave "51"
            // once ";P" is gone, and the refund would carry a commission of 51 per cent.
            const std::string_view upToSemicolon = line.substr(0, line.find(';'));
            const Where where{n, 1, upToSemicolon.size()};
            t.AirFMComm = Rate(stripCommissionMarks(file.decode(upToSemicolon)), where);
            t.cutFrom.note("AirFMComm", where);
        } else if (line.starts_with(layout::kRefundedNumber.tag)) {
            t.Aircarriercod = file.cut(layout::kRefundedAirline, n);
            const std::size_t from = layout::kRefundedNumber.from;
            t.Airtktno += file.decode(fieldUpTo(line, from, ";", from - 1));
            t.Airtktno = std::string(text::trim(t.Airtktno));
        } else if (scanIssuingAgent && line.starts_with(layout::kAgentSign.tag) &&
                   letters(file.view(layout::kAgentSign, n))) {
            t.Airusersign = file.cut(layout::kAgentSign, n);
            signed_ = true;
        } else if (line.starts_with(layout::kRecordDate.tag)) {
            t.AirRefundDate = dateOf(file, layout::kRecordDate, n);
            t.noteCut(layout::kRecordDate, n, "AirRefundDate");
            t.AirRefundYear = file.decode(cutView(file.view(layout::kRecordDate, n), 1, 2));
        }
    }
    // A reservation system's refund may leave the ticketing agent blank on its C- line (or have
    // none): the agent's sign is then on line 2, at 30-31. Only without either does the last
    // refund's sign stand.
    if (scanIssuingAgent && !signed_ && letters(file.view(layout::kDocumentSign))) {
        t.Airusersign = file.cut(layout::kDocumentSign);
    }
    return refundLine;
}

// The fare, the fare used and refunded, the cancellation fee, the taxes refunded and the total,
// between the ";" of the refund line.
void cutRefundLine(const AirFile& file, std::size_t n, ParsedTicket& t, std::string_view r) {
    const auto cut = [&](const char* field, std::size_t from, std::size_t to) {
        const Where where{n, from, to == 0 ? r.size() : to};
        t.cutFrom.note(field, where);
        return Amount(between(file, r, from, to), where);
    };
    const std::size_t a = findFrom(r, ";", layout::kRefundAmountsFrom);
    t.AirFare = cut("AirFare", layout::kRefundAmountsFrom, a == 0 ? 0 : a - 1);
    const std::size_t b = findFrom(r, ";", a + 1);
    t.AirFareused = cut("AirFareused", a + 1, b == 0 ? 0 : b - 1);
    const std::size_t c = findFrom(r, ";", b + 1);
    t.AirFarerefund = cut("AirFarerefund", b + 1, c == 0 ? 0 : c - 1);
    if (findFrom(r, ";;;;;;", c) != 0) {
        t.Aircanx = "0.000";
    } else {
        const std::size_t d = findFrom(r, ";;;", c + 1);
        t.Aircanx = cut("Aircanx", c + 3, d == 0 ? 0 : d - 1);
    }
    const std::size_t x = findFrom(r, "XT", c + 1);
    if (x == 0) {
        // Nothing refunded: no taxes and no total to book ("RFDL;05MAR26;I;LYD500.000;500.000;;;;").
        t.AirTaxRefund = "0.000";
        t.AirGrandTOT = "";
    } else {
        const std::size_t e = findFrom(r, ";", x + 1);
        t.AirTaxRefund = cut("AirTaxRefund", x + 2, e == 0 ? 0 : e - 1);
        // The total runs to the next ";", or to the end of the line when nothing follows it.
        const std::size_t f = findFrom(r, ";", e + 1);
        t.AirGrandTOT = e == 0 ? "" : cut("AirGrandTOT", e + 1, f == 0 ? r.size() : f - 1);
    }
}

}  // namespace

std::size_t refundTaxLine(const AirFile& file, std::size_t refundLine) {
    std::size_t n = refundLine + 1;
    while (n <= file.lineCount() && file.line(n).starts_with("//")) ++n;
    return n;
}

void parseRefund(const AirFile& file, ParsedTicket& t, TicketSlots& slots, const text::Date& today,
                 bool scanIssuingAgent, const Books& books) {
    slots.clear();
    t.AirPaxName.clear();
    t.Aircarriercod.clear();
    t.Airtktno.clear();
    const std::size_t refundLine = scanRefundLines(file, t, scanIssuingAgent);
    t.AirAgentID = "0";
    t.airfo1 = "0";
    t.AirAgentAccno = "0";
    t.AirTktStatus = "RF";
    t.AirFare = "0.000";
    t.AirGrandTOT = "0.000";
    t.AirEventMonth = Convert_Month_To_Digit(file.view(layout::kEventMonth));
    t.noteCut(layout::kEventDayMonth, 0, "AirEventDate");
    t.AirEventDate = file.cut(layout::kEventDay) + "/" + t.AirEventMonth + "/20" +
                     (t.AirRefundYear.empty() ? twoDigitYear(today) : t.AirRefundYear);
    t.AirPNR = file.cut(layout::kDocumentLocator);
    t.AirIssueDate = t.AirEventDate;
    t.AirFlightDate = t.AirEventDate;
    cutRefundLine(file, refundLine, t, file.line(refundLine));

    const std::string_view taxLine = file.line(refundTaxLine(file, refundLine));
    auto tax = [&](std::string_view code) { return Amount(file.decode(amountBeforeTaxCode(taxLine, code))); };
    t.AirYR = tax("YR ");
    t.AirCP = tax("CP ");
    t.AirYQ = tax("YQ ");
    t.AirLY = tax(books.homeCountry + " ");  // the home country's own tax, as on a sale
    t.AirWV = tax("WV ");
    t.Airxt = generalAmount(t.AirTaxRefund.get("AirTaxRefund") - (t.AirLY.get("AirLY") + t.AirYQ.get("AirYQ") +
                                                                  t.AirYR.get("AirYR") + t.AirWV.get("AirWV")));
    t.AirR.fill("");
    t.AirRouteSE.clear();
}

void parseVoid(const AirFile& file, ParsedTicket& t, TicketSlots& slots, const text::Date& today) {
    slots.clear();
    fillNameAndTicketSlots(file, slots);
    t.AirPaxName = slots.airxnames[0];
    t.Airtktno = slots.airxtkts[0];
    t.Aircarriercod = slots.aircarriercode[0];
    noteTicketCut(t, slots, 0);
    t.AirAgentID = "0";
    t.airfo1 = "0";
    t.AirAgentAccno = "0";
    t.AirIssueType = kInternational;
    t.AirAgentName = "VOID";
    t.AirTktStatus = "VO";
    t.AirFare = "0.000";
    t.AirGrandTOT = "0.000";
    t.AirEventMonth = Convert_Month_To_Digit(file.view(layout::kEventMonth));
    // A void is of the day it is read; the year of the last refund read could be last year's.
    t.noteCut(layout::kEventDayMonth, 0, "AirEventDate");
    t.AirEventDate = file.cut(layout::kEventDay) + "/" + t.AirEventMonth + "/20" + twoDigitYear(today);
    // The agency's layout has the issuing agent's C- line there. A reservation system's void
    // (record type MA) has its passengers and tickets from line 5 on, and the agent's sign only
    // on line 2, at 30-31: cut from any other line, the sign would be some passenger's letters.
    if (!file.line(layout::kVoidAgentLine).empty()) {
        t.Airusersign = file.hasTag(layout::kVoidAgentLine, layout::kAgentSign.tag)
                            ? file.cut(layout::kAgentSign, layout::kVoidAgentLine)
                            : file.cut(layout::kDocumentSign);
    }
    t.AirPNR = file.cut(layout::kDocumentLocator);
    t.AirFMComm = "0";
}

}  // namespace varnok::air
