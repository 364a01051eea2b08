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

long double amountOf(std::string_view value, const char* field) {
    try {
        return text::toExtended(value);
    } catch (const text::ConversionError&) {
        throw text::ConversionError("'" + std::string(value) + "' is not a valid amount (" + field + ")",
                                    std::string(value));
    }
}

int wholeNumberOf(std::string_view value, const char* field) {
    try {
        return text::toInteger(value);
    } catch (const text::ConversionError&) {
        throw text::ConversionError("'" + std::string(value) + "' is not a valid number (" + field + ")",
                                    std::string(value));
    }
}

}  // namespace varnok::air
