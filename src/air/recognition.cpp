// Telling a void, a refund, a file without a ticket and a sale apart, and the field-named
// conversions every extraction uses.
#include "air/extraction.hpp"
#include "text/conversion_error.hpp"
#include "text/numbers.hpp"

namespace varnok::air {

// The checks run in order and stop at the first match: a VOID status word, then a blank status
// word with an event day/month (a refund), then the ET and BT no-ticket marks. Anything else is a
// sale. The status word and day/month stay in t for later steps.
FileKind recognise(const AirFile& file, ParsedTicket& t) {
    t.AirTktStatus1 = file.cut(layout::kStatusWord);
    if (t.AirTktStatus1 == "VOID") return FileKind::Void;
    t.AirTktStatus3 = file.cut(layout::kEventDayMonth);
    if (text::trim(t.AirTktStatus1).empty() && !text::trim(t.AirTktStatus3).empty()) return FileKind::Refund;
    if (file.view(layout::kNoTicketMarkET) == "B-ET") return FileKind::NoTicketET;
    if (file.view(layout::kNoTicketMarkBT) == "B-BT") return FileKind::NoTicketBT;
    return FileKind::Sale;
}

// The field holds YYMMDD and the result is DD/MM/20YY, so "260305" gives "05/03/2026".
std::string dateOf(const AirFile& file, const layout::Field& f, std::size_t n) {
    const std::string_view yymmdd = file.view(f, n);
    return file.decode(cutView(yymmdd, 5, 6)) + "/" + file.decode(cutView(yymmdd, 3, 4)) + "/20" +
           file.decode(cutView(yymmdd, 1, 2));
}

std::string passengerName(const AirFile& file, std::size_t n) {
    const std::size_t from = layout::kPassengerName.from;
    return file.decode(fieldUpTo(file.line(n), from, ";;", from));
}

const layout::Field& ticketNumberOf(const AirFile& file, std::size_t n) {
    return file.view(layout::kConjunctionMark, n) == "-" ? layout::kConjunctionNumber : layout::kTicketNumber;
}

// Only the first kSlotCount tickets are stored, at index countertkts-1. The counter still counts
// every ticket line, so a file with more tickets than slots can be flagged later.
void takeTicketLine(const AirFile& file, std::size_t n, TicketSlots& slots) {
    if (slots.countertkts <= kSlotCount) {
        const auto i = static_cast<std::size_t>(slots.countertkts - 1);
        slots.airxtkts[i] = file.cut(ticketNumberOf(file, n), n);
        slots.aircarriercode[i] = file.cut(layout::kTicketAirline, n);
        slots.ticketLine[i] = n;
    }
    ++slots.countertkts;
}

// A ticketLine of 0 means the slot was never filled, so nothing is noted. A number longer than 10
// characters, a conjunction with -NN, was cut with the conjunction field.
void noteTicketCut(ParsedTicket& t, const TicketSlots& slots, std::size_t i) {
    if (i >= slots.ticketLine.size() || slots.ticketLine[i] == 0) return;
    t.noteCut(layout::kTicketAirline, slots.ticketLine[i]);
    t.noteCut(t.Airtktno.size() > 10 ? layout::kConjunctionNumber : layout::kTicketNumber, slots.ticketLine[i]);
}

// An error that already names a place is kept as it is. Otherwise the field's cut note, when it
// has a nonzero line, supplies the text, line and columns.
text::ConversionError ParsedTicket::placed(const text::ConversionError& e) const {
    if (!e.where().empty()) return e;
    const Where* cut = cutFrom.find(e.field());
    return cut != nullptr && cut->line != 0 ? e.at(cut->text(), cut->line, cut->from, cut->to) : e;
}

int ParsedTicket::carrier() const {
    try {
        return wholeNumberOf(Aircarriercod, "Aircarriercod");
    } catch (const text::ConversionError& e) {
        throw placed(e);
    }
}

// Any parse failure becomes an error quoting the value under the given field name, then placed
// where that field was cut.
text::Date ParsedTicket::date(std::string_view value, const char* field) const {
    try {
        return text::parseDate(value);
    } catch (const text::ConversionError&) {
        throw placed(
            text::ConversionError("'" + std::string(value) + "' is not a valid date", std::string(value), field));
    }
}

int wholeNumberOf(std::string_view value, const char* field) {
    try {
        return text::toInteger(value);
    } catch (const text::ConversionError&) {
        throw text::ConversionError("'" + std::string(value) + "' is not a valid number", std::string(value), field);
    }
}

}  // namespace varnok::air
