// Telling a void, a refund, a file without a ticket and a sale apart, and the field-named
// conversions every extraction uses.
#include "air/extraction.hpp"
#include "text/conversion_error.hpp"
#include "text/numbers.hpp"

namespace varnok::air {

FileKind recognise(const AirFile& file, ParsedTicket& t) {
    t.AirTktStatus1 = file.cut(2, 20, 23);
    if (t.AirTktStatus1 == "VOID") return FileKind::Void;
    t.AirTktStatus3 = file.cut(2, 24, 28);
    if (text::trim(t.AirTktStatus1).empty() && !text::trim(t.AirTktStatus3).empty()) return FileKind::Refund;
    if (cutView(file.line(5), 1, 4) == "B-ET") return FileKind::NoTicketET;
    if (cutView(file.line(6), 1, 4) == "B-BT") return FileKind::NoTicketBT;
    return FileKind::Sale;
}

void takeTicketLine(const AirFile& file, std::size_t n, TicketSlots& slots) {
    if (slots.countertkts <= kSlotCount) {
        const auto i = static_cast<std::size_t>(slots.countertkts - 1);
        slots.airxtkts[i] = cutView(file.line(n), 18, 18) == "-" ? file.cut(n, 8, 20) : file.cut(n, 8, 17);
        slots.aircarriercode[i] = file.cut(n, 4, 6);
        slots.ticketLine[i] = n;
    }
    ++slots.countertkts;
}

void noteTicketCut(ParsedTicket& t, const TicketSlots& slots, std::size_t i) {
    if (i >= slots.ticketLine.size() || slots.ticketLine[i] == 0) return;
    t.noteCut("Aircarriercod", slots.ticketLine[i], 4, 6);
    t.noteCut("Airtktno", slots.ticketLine[i], 8, t.Airtktno.size() > 10 ? 20 : 17);
}

long double amountOf(std::string_view value, const char* field) {
    try {
        return text::toExtended(value);
    } catch (const text::ConversionError&) {
        throw text::ConversionError("'" + std::string(value) + "' is not a valid amount", std::string(value), field);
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
