// Cutting a sale file: the values of the whole booking once, then one slot per ticket.
#include "air/extraction.hpp"
#include "air/record_checks.hpp"
#include "text/conversion_error.hpp"
#include "text/numbers.hpp"

namespace varnok::air {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The fee after a "FEENW" mark: blanks, then digits with an optional decimal part. The old
// program took exactly three characters, so 1000 read as 100 and "FEEEX5;" stopped the file.
double feeAfter(const AirFile& file, std::string_view mark, const char* field) {
    const std::string_view whole = file.whole();
    const auto p = whole.find(mark);
    if (p == std::string_view::npos) return 0;
    std::size_t i = p + mark.size();
    while (i < whole.size() && (whole[i] == ' ' || whole[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < whole.size() && isDigit(whole[i])) ++i;
    if (i > start && i + 1 < whole.size() && whole[i] == '.' && isDigit(whole[i + 1])) {
        ++i;
        while (i < whole.size() && isDigit(whole[i])) ++i;
    }
    if (i == start) {
        // Quote what follows the mark on its line, so the operator sees the text at fault.
        const std::string_view rest = whole.substr(p + mark.size());
        const std::string shown = file.decode(text::trim(rest.substr(0, rest.find('\n'))));
        throw text::ConversionError("'" + shown + "' is not a valid amount", shown, field);
    }
    return static_cast<double>(text::toExtended(whole.substr(start, i - start)));
}

std::string upTo(std::string_view line, char c) {
    const auto p = line.find(c);
    return std::string(p == std::string_view::npos ? line : line.substr(0, p));
}

bool startsWithIgnoreCase(std::string_view line, std::string_view tag) {
    return line.size() >= tag.size() && removeAllIgnoreCase(line.substr(0, tag.size()), tag).empty();
}

bool containsA(std::string_view s) {
    return s.find('A') != std::string_view::npos || s.find('a') != std::string_view::npos;
}

// The first flight's date takes the year of the issue date, or the next year when its day and
// month fall more than a day before the issue: a January flight on a ticket issued in December
// belongs to the next year. A text that is not a date keeps the old rule's text.
std::string flightDate(const std::string& day, const std::string& month, const std::string& ruleText,
                       const std::string& issueDate) {
    try {
        const text::Date issue = text::parseDate(issueDate);
        if (day.size() != 2 || month.size() != 2) return ruleText;
        text::Date flight{issue.year, text::toInteger(month), text::toInteger(day)};
        if (!flight.valid()) return ruleText;
        if (flight < issue.addDays(-1)) {
            flight.year += 1;
            if (!flight.valid()) return ruleText;
        }
        return text::formatDate(flight);
    } catch (const text::ConversionError&) {
        return ruleText;
    }
}

// An OPEN segment's ';' at 70 moves its date a column on.
std::size_t openShift(const AirFile& file, std::size_t n) { return file.view(layout::kOpenMark, n) == ";" ? 1 : 0; }

// The first flight: the first "H-" line from line 10 on that carries a date. An OPEN segment
// has none, and taking its blanks for a date would post a flight on no day at all.
std::size_t firstFlightLine(const AirFile& file) {
    for (std::size_t n = layout::kFirstSegmentLine; n <= file.lineCount(); ++n) {
        const std::string_view line = file.line(n);
        if (!line.starts_with(layout::kFlightDay.tag)) continue;
        const std::size_t by = openShift(file, n);
        const std::string_view day = file.view(layout::kFlightDay.later(by), n);
        const std::string_view month = file.view(layout::kFlightMonth.later(by), n);
        if (day.size() == 2 && isDigit(day[0]) && isDigit(day[1]) && !Convert_Month_To_Digit(month).empty()) return n;
    }
    return layout::kFirstSegmentLine;
}

SegmentCut segmentOf(const AirFile& file, std::size_t n) {
    SegmentCut c;
    using namespace layout;
    c.transient = file.cut(kSegmentTransient, n);
    c.fairport = file.cut(kDeparture, n);
    c.fcity = file.cut(kDepartureCity, n);
    c.toairport = file.cut(kArrival, n);
    c.tocity = file.cut(kArrivalCity, n);
    c.carrier = file.cut(kSegmentCarrier, n);
    c.flightno = file.cut(kFlightNumber, n);
    c.fclass = file.cut(kBookingClass, n);
    c.depdate = file.cut(kFlightDate, n);
    c.deptime = file.cut(kDepartureTime, n);
    c.arrivetime = file.cut(kArrivalTime, n);
    c.arrivedate = file.cut(kArrivalDate, n);
    c.bstatus = file.cut(kSegmentStatus, n);
    c.bstatus2 = file.cut(kSegmentStatus2, n);
    c.desc0 = file.cut(kSegmentDesc, n);
    c.airplane = file.cut(kAircraft, n);
    c.bagweight = file.cut(kBaggage, n);
    return c;
}

std::string trimmedCut(const AirFile& file, const layout::Field& f, std::size_t n) {
    return std::string(text::trim(file.cut(f, n)));
}

// An amount of the fare line as its columns hold it, with where it came from noted. It is
// converted once the fare line is read, its ';' fillers gone.
struct FareCut {
    std::string text;
    Where where;
};
FareCut amountCut(const AirFile& file, ParsedTicket& t, const layout::Field& f, std::size_t n) {
    t.noteCut(f, n);
    return {trimmedCut(file, f, n), f.at(n)};
}

Amount fareAmount(FareCut cut) {
    std::erase(cut.text, ';');
    return Amount(std::string(text::trim(cut.text)), cut.where);
}

// The manual reader also takes the booking's currency from the fare line, and for an
// exchange in the books' currency the total from further right.
void readManualFareLine(const AirFile& file, std::size_t n, ParsedTicket& t, FareCut& fare, FareCut& total,
                        const Books& books) {
    const std::string_view currency = file.view(layout::kFareCurrency, n);
    const std::string_view local = books.currency;
    if (currency == local || t.AirTktStatus2 == "EX") {
        t.AIRPNRCURR = trimmedCut(file, layout::kTotalCurrency, n);
        fare = amountCut(file, t, layout::kFare, n);
        total = amountCut(file, t, layout::kTotal, n);
    } else {
        t.AIRPNRCURR = trimmedCut(file, layout::kForeignTotalCurrency, n);
        fare = amountCut(file, t, layout::kEquivalentFare, n);
        total = amountCut(file, t, layout::kForeignTotal, n);
    }
    if (currency == local && t.AirTktStatus2 == "EX") {
        t.AIRPNRCURR = trimmedCut(file, layout::kForeignTotalCurrency, n);
        total = amountCut(file, t, layout::kForeignTotal, n);
    }
}

}  // namespace

void parseSaleHeader(const AirFile& file, ParsedTicket& t) {
    t.AirtktPorElectronic = kElectronic;
    t.AirPNR = file.cut(layout::kLocator);
    t.GenFeeEX = feeAfter(file, "FEEEX", "GenFeeEX");
    t.GenFeeRF = feeAfter(file, "FEERF", "GenFeeRF");
    t.GenFeeNW = feeAfter(file, "FEENW", "GenFeeNW");
    t.AirtktcountInFile = file.cut(layout::kTicketCount);
    t.noteCut(layout::kTicketCount);
    // The airline's code is the three characters before the airline line's last ("...;TK 2350").
    const std::size_t length = file.line(layout::kAirlineLine).size();
    t.Aircarriercod = length >= 4 ? file.cut(layout::kAirlineLine, length - 3, length - 1)
                                  : file.cut(layout::kAirlineLine, 1, length == 0 ? 0 : length - 1);
    t.AirPNRIssue = file.cut(layout::kAgentNumber, layout::kSaleAgentLine);
    t.AirPNRIssueSign = file.cut(layout::kAgentSign, layout::kSaleAgentLine);
}

namespace {

// The issue date, the origin and the first flight.
void cutDates(const AirFile& file, ParsedTicket& t, std::vector<std::string>& messages) {
    t.AirIssueDate = dateOf(file, layout::kRecordDate, layout::kSaleDatesLine);
    t.noteCut(layout::kRecordDate, layout::kSaleDatesLine, "AirIssueDate");
    if (file.lineCount() < layout::kItineraryLine) {
        messages.push_back("MissingLine error raised, with message : the AIR file has no line 9 (itinerary origin)");
    } else {
        t.AirR[0] = file.cut(layout::kOrigin, layout::kItineraryLine);
    }

    // First flight, from line 10 (or the first segment after it that has a date).
    const std::size_t f = firstFlightLine(file);
    const std::size_t by = openShift(file, f);
    const std::string day = file.cut(layout::kFlightDay.later(by), f);
    t.AirEventMonth = Convert_Month_To_Digit(file.view(layout::kFlightMonth.later(by), f));
    const std::string ruleText =
        day + "/" + t.AirEventMonth + "/20" + file.cut(layout::kFlightYear, layout::kSaleDatesLine);
    t.AirEventDate = flightDate(day, t.AirEventMonth, ruleText, t.AirIssueDate);
    const layout::Field flown = layout::kFlightDate.later(by);
    t.noteCut(flown, f, "AirEventDate");
    t.noteCut(flown, f);
    t.AirFlightNo = file.cut(layout::kFlightNumber, f);
    t.AirtktClass = file.cut(layout::kBookingClass, f);
    t.AirFlightDate = t.AirEventDate;
}

// The passenger type, the segments and the fare line; returns the fare line's number (0 without one).
std::size_t cutSegmentsAndFare(const AirFile& file, ParsedTicket& t, TicketSlots& slots, ManualSaleDetails* manual,
                               const Books& books) {
    const std::string_view local = books.currency;
    t.AirPaxAge = file.whole().find("(CHD)") != std::string::npos   ? "CHD"
                  : file.whole().find("(INF)") != std::string::npos ? "INF"
                                                                    : "ADT";
    slots.clear();
    t.AirRouts.fill("");

    // An exchange carries the ticket it replaces on an "FO" line; other "FO" lines (the
    // passenger's identity document, "FOI ...") make no exchange.
    for (std::size_t n = layout::kFirstSegmentLine; n <= file.lineCount(); ++n) {
        if (exchangedTicket(file.line(n))) t.AirTktStatus2 = "EX";
    }

    // Segments and fare, from line 9 on.
    std::size_t segments = 0;
    std::string lastArrival;
    std::size_t fareLine = 0;
    FareCut fare{t.AirFare.written(), t.AirFare.where()};
    FareCut total{t.AirGrandTOT.written(), t.AirGrandTOT.where()};
    for (std::size_t n = layout::kItineraryLine; n <= file.lineCount(); ++n) {
        const std::string_view line = file.line(n);
        if (line.starts_with(layout::kDeparture.tag)) {
            // Eleven segments fill the twelve route points; later ones have no point to go to.
            if (segments < kRoutePoints - 1) t.AirRouts[segments] = file.cut(layout::kDeparture, n);
            ++segments;
            if (manual != nullptr) manual->segments.push_back(segmentOf(file, n));
            lastArrival = file.cut(layout::kArrival, n);
        } else if (line.starts_with(layout::kCountry.tag)) {
            t.AirDomesticorInter = file.cut(layout::kCountry, n);
            t.AirIssueType = t.AirDomesticorInter == books.homeCountry ? kDomestic : kInternational;
        } else if (line.starts_with(layout::kFare.tag) && manual != nullptr) {
            readManualFareLine(file, n, t, fare, total, books);
            fareLine = n;
        } else if (line.starts_with(layout::kFare.tag)) {
            const std::string_view currency = file.view(layout::kFareCurrency, n);
            if (currency == local || t.AirTktStatus2 == "EX") {
                fare = amountCut(file, t, layout::kFare, n);
                total = amountCut(file, t, layout::kTotal, n);
                if (currency != local && total.text == ";;;;;;;;;;;")
                    total = amountCut(file, t, layout::kForeignTotal, n);
            } else {
                fare = amountCut(file, t, layout::kEquivalentFare, n);
                total = amountCut(file, t, layout::kForeignTotal, n);
            }
            fareLine = n;
        } else if (exchangedTicket(line)) {
            t.AirTktStatus2 = "EX";
        }
    }
    t.AirFare = fareAmount(std::move(fare));
    t.AirGrandTOT = fareAmount(std::move(total));
    t.AirRouts[std::min<std::size_t>(segments, kRoutePoints - 1)] = lastArrival;

    return fareLine;
}

// The taxes on the line after the fare line.
void cutTaxes(const AirFile& file, std::size_t taxLineNumber, ParsedTicket& t, std::string_view taxLine,
              const Books& books) {
    const auto tax = [&](const char* field, const std::string& code) {
        const auto p = taxLine.find(code);
        if (p == std::string_view::npos) return Amount(amountBeforeTaxCode(taxLine, code));
        const Where where{taxLineNumber, p >= 9 ? p - 8 : 1, p};
        t.cutFrom.note(field, where);
        return Amount(file.decode(amountBeforeTaxCode(taxLine, code)), where);
    };
    t.AirCP = tax("AirCP", "CP ");
    t.AirYR = tax("AirYR", "YR ");
    t.AirYQ = tax("AirYQ", "YQ ");
    // "The LY tax" is the home country's own tax, coded as its country ("KW " for Kuwait); it
    // keeps its column, named libya, whatever the country.
    t.AirLY = tax("AirLY", books.homeCountry + " ");
    t.AirWV = tax("AirWV", "WV ");
    const Money taxes = t.AirGrandTOT.get("AirGrandTOT") - t.AirFare.get("AirFare");
    t.AirTOTAX = generalAmount(taxes);
    t.Airxt = generalAmount(
        taxes - (t.AirWV.get("AirWV") + t.AirYR.get("AirYR") + t.AirYQ.get("AirYQ") + t.AirLY.get("AirLY")));
}

// What an exchange collects: the taxes of the reissue in the books' currency, and the fare
// they leave.
void cutExchangeTaxes(const AirFile& file, std::size_t taxLineNumber, ParsedTicket& t, std::string_view taxLine,
                      const Books& books) {
    // The new taxes are the amounts after "; " and the books' currency ("; LYD"): a blank flag
    // marks a new tax, "O" one paid on the original ticket.
    const std::string mark = "; " + books.currency;
    const std::string homeTax = books.homeCountry + " ";
    std::size_t from = layout::kTaxItemsFrom;
    bool exhausted = false;
    for (auto& amount : t.Temptax) {
        const std::size_t q = exhausted ? 0 : findFrom(taxLine, mark, from);
        if (q == 0) {
            exhausted = true;
            amount = "0.000";
            continue;
        }
        const Where where{taxLineNumber, q + 5, q + 12};
        t.cutFrom.note("Temptax", where);
        amount = Amount(std::string(text::trim(file.decode(cutView(taxLine, q + 5, q + 12)))), where);
        (void)amount.get("Temptax");  // as the rules read it: the first tax that is no amount stops the cut
        from = q + 8;
    }
    // The home country's tax marked "O" (paid on the original ticket) is not due again.
    const std::size_t p = findFrom(taxLine, homeTax, 1);
    if (p == 0) {
        t.AirLY = "0.000";
    } else if (p <= 13 || taxLine[p - 13 - 1] != 'O') {
        t.AirLY = "1.000";
    } else {
        t.AirLY = findFrom(taxLine, homeTax, p + 6) != 0 ? "1.000" : "0.000";
    }
    Money sum;
    for (const auto& amount : t.Temptax) sum += amount.get("Temptax");
    const Money cp = t.AirCP.get("AirCP");
    t.AirExTax = fixedAmount(fixedAmount(sum).get("AirExTax") - cp);
    t.Airxt = fixedAmount(t.AirExTax.get("AirExTax") - t.AirLY.get("AirLY"));
    t.AirFare = fixedAmount(t.AirGrandTOT.get("AirGrandTOT") - t.AirExTax.get("AirExTax") - cp);
    if (t.AirGrandTOT.get("AirGrandTOT") == Money::units(1) && t.AirExTax.get("AirExTax").isZero()) {
        t.AirExTax = "1.000";
        t.AirFare = "0.000";
        t.AirGrandTOT = "1.000";
    }
}

// The names, tickets, commission, sub-agent remarks and exchanged tickets of the passengers.
void cutPassengerLines(const AirFile& file, ParsedTicket& t, TicketSlots& slots, ManualSaleDetails* manual) {
    slots.clear();
    for (std::size_t n = layout::kFirstSegmentLine; n <= file.lineCount(); ++n) {
        const std::string_view line = file.line(n);
        if (line.starts_with(layout::kPassengerName.tag)) {
            if (slots.counterpax <= kSlotCount) {
                const auto i = static_cast<std::size_t>(slots.counterpax - 1);
                slots.airxnames[i] = passengerName(file, n);
                slots.airxpaxage[i] = paxAgeOf(line);
                if (manual != nullptr) {
                    const std::size_t p = findFrom(line, ";;", 1);
                    manual->airxaddress[i] = line.size() >= 2 ? file.decode(cutView(line, p + 7, line.size() - 2)) : "";
                }
            }
            ++slots.counterpax;
        } else if (line.starts_with("T-")) {
            takeTicketLine(file, n, slots);
        } else if (line.starts_with("FM")) {
            const std::string rest = stripCommissionMarks(file.decode(upTo(line, ';')));
            const Where where{n, 1, upTo(line, ';').size()};
            t.cutFrom.note("AirFMComm", where);
            t.cutFrom.note("AirFMFixAmount", where);
            if (containsA(rest)) {
                t.AirFMFixAmount = Amount(std::string(text::trim(removeAllIgnoreCase(rest, "A"))), where);
                t.AirFMComm = "0";
            } else {
                t.AirFMFixAmount = "0";
                t.AirFMComm = Rate(rest, where);
            }
        } else if (startsWithIgnoreCase(line, "RIZFT")) {
            std::string remark = file.decode(upTo(line, ';'));
            for (const std::string_view mark : {"**", "*", "RIZFT"}) remark = removeAllIgnoreCase(remark, mark);
            if (slots.counterft <= kSlotCount) slots.airxft[static_cast<std::size_t>(slots.counterft - 1)] = remark;
            ++slots.counterft;
        } else if (const auto exchanged = exchangedTicket(line)) {
            if (slots.counterfo <= kSlotCount) slots.airxfo[static_cast<std::size_t>(slots.counterfo - 1)] = *exchanged;
            ++slots.counterfo;
        }
    }
}

}  // namespace

bool parseSaleBody(const AirFile& file, ParsedTicket& t, TicketSlots& slots, std::vector<std::string>& messages,
                   ManualSaleDetails* manual, const Books& books) {
    if (manual != nullptr) *manual = ManualSaleDetails{};
    cutDates(file, t, messages);
    const std::size_t fareLine = cutSegmentsAndFare(file, t, slots, manual, books);
    // Taxes, from the line after the fare line.
    const std::string_view taxLine = fareLine == 0 ? std::string_view{} : file.line(fareLine + 1);
    cutTaxes(file, fareLine + 1, t, taxLine, books);
    if (t.AirTktStatus2 == "EX") cutExchangeTaxes(file, fareLine + 1, t, taxLine, books);

    if (t.AirTktStatus2 == "EX") {
        t.AirTktStatus = "EX";
    } else if (!text::trim(t.AirTktStatus3).empty()) {
        t.AirTktStatus = "RF";
    } else {
        t.AirTktStatus = "NW";
    }
    if (t.AirTktStatus == "RF") return false;

    cutPassengerLines(file, t, slots, manual);
    return true;
}

int saleTicketCount(const ParsedTicket& t) { return wholeNumberOf(t.AirtktcountInFile, "AirtktcountInFile"); }

bool takeSaleTicket(ParsedTicket& t, const TicketSlots& slots, int slot) {
    if (slot < 1 || slot > kSlotCount) return false;
    const auto i = static_cast<std::size_t>(slot - 1);
    if (slots.airxnames[i].empty()) return false;
    t.AirPaxName = slots.airxnames[i];
    t.Airtktno = slots.airxtkts[i];
    t.Aircarriercod = slots.aircarriercode[i];
    noteTicketCut(t, slots, i);
    t.AirAgentID = slots.airxft[0];
    t.airfo1 = slots.airxfo[i];
    t.AirAgentAccno = "0";
    t.AirPaxAge = slots.airxpaxage[i];
    return true;
}

}  // namespace varnok::air
