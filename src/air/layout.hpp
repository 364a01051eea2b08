// The AIR record's layout, written once: each field the readers cut or the checks read, with the
// line it stands on (by number, or the tag of the lines it is found on), its columns, the kind of
// text it holds and what it is called. The cutters, the notes of where a value came from and the
// checks all take a field's place from here, so a column moves in one place or not at all.
#pragma once

#include <cstddef>
#include <string_view>

#include "air/where.hpp"

namespace varnok::air::layout {

enum class Kind {
    Digits,     // 0-9 in every column
    Letters,    // A-Z in every column
    Code,       // A-Z or 0-9 in every column
    Date,       // YYMMDD
    Month,      // JAN to DEC
    Separator,  // the one character `mark`
    Amount,     // a number as the record writes it, blanks about it
    Text,       // whatever the record writes
};

struct Field {
    std::string_view name;  // the parsed ticket's field it is cut into, or what a flag calls it
    std::size_t line;       // the line it stands on; 0: on each line tagged `tag`, found by scanning
    std::string_view tag;   // the tag its line carries ("" for a line read whatever its tag)
    std::size_t from, to;   // its columns; `to` 0 for a field that runs to a separator
    Kind kind;
    char mark = 0;  // a separator's character

    // Line n for a field found by scanning, its own line otherwise.
    std::size_t lineOf(std::size_t n) const { return line != 0 ? line : n; }
    Where at(std::size_t n = 0) const { return Where{lineOf(n), from, to}; }
    // The same field a column later: a shifted segment line, whose date follows a ';' at 70.
    constexpr Field later(std::size_t by) const {
        Field f = *this;
        f.from += by;
        f.to += by;
        return f;
    }
};

// Line 1, the record's header: "AIR-BLK207;7A;..." names its type.
inline constexpr Field kRecordFamily{"the record header", 1, "", 1, 7, Kind::Text};
inline constexpr Field kRecordTypeMark{"the record header", 1, "", 11, 11, Kind::Separator, ';'};
inline constexpr Field kRecordType{"the record type", 1, "", 12, 13, Kind::Code};

// Line 2, the document line.
inline constexpr Field kPage{"the page (k/n)", 2, "", 16, 18, Kind::Text};
inline constexpr Field kStatusWord{"AirTktStatus1", 2, "", 20, 23, Kind::Text};
inline constexpr Field kEventDayMonth{"AirTktStatus3", 2, "", 24, 28, Kind::Text};
inline constexpr Field kEventDay{"the day on line 2", 2, "", 24, 25, Kind::Digits};
inline constexpr Field kEventMonth{"the month on line 2", 2, "", 26, 28, Kind::Month};
inline constexpr Field kDocumentSign{"the agent's sign on line 2", 2, "", 30, 31, Kind::Letters};
// The agency's long line 2 only: a reservation system's is 33 columns and carries no locator.
inline constexpr Field kDocumentLocator{"AirPNR", 2, "", 122, 127, Kind::Code};
inline constexpr Field kDocumentLocatorEnd{"the locator on line 2", 2, "", 128, 128, Kind::Separator, ';'};
inline constexpr std::size_t kShortDocumentLine = 33;

// Line 4, the booking line.
inline constexpr Field kLocator{"AirPNR", 4, "", 7, 12, Kind::Code};
inline constexpr Field kBookingSeparator{"the booking line (line 4)", 4, "", 16, 16, Kind::Separator, ';'};
inline constexpr Field kTicketCount{"AirtktcountInFile", 4, "", 19, 20, Kind::Digits};

// Lines 5 and 6 mark a file without a ticket ("B-ET", "B-BT").
inline constexpr Field kNoTicketMarkET{"the line 5 mark", 5, "", 1, 4, Kind::Text};
inline constexpr Field kNoTicketMarkBT{"the line 6 mark", 6, "", 1, 4, Kind::Text};

// The lines a sale's values are cut from by their number; a void's agent line in the agency's
// layout.
inline constexpr std::size_t kAirlineLine = 5;
inline constexpr std::size_t kSaleAgentLine = 7;
inline constexpr std::size_t kSaleDatesLine = 8;
inline constexpr std::size_t kItineraryLine = 9;
inline constexpr std::size_t kFirstSegmentLine = 10;
inline constexpr std::size_t kVoidAgentLine = 6;

// C-, the issuing agent.
inline constexpr Field kAgentNumber{"AirPNRIssue", 0, "C-", 18, 21, Kind::Digits};
inline constexpr Field kAgentSign{"AirPNRIssueSign", 0, "C-", 22, 23, Kind::Letters};
inline constexpr Field kAgent{"the agent's number and sign", 0, "C-", 18, 23, Kind::Text};

// D-, "YYMMDD;YYMMDD;YYMMDD": booked, changed, and this record written (the issue date).
inline constexpr Field kBookedDate{"the D- line's first date", 0, "D-", 3, 8, Kind::Date};
inline constexpr Field kDatesSeparator1{"the D- line", 0, "D-", 9, 9, Kind::Separator, ';'};
inline constexpr Field kChangedDate{"the D- line's second date", 0, "D-", 10, 15, Kind::Date};
inline constexpr Field kDatesSeparator2{"the D- line", 0, "D-", 16, 16, Kind::Separator, ';'};
inline constexpr Field kRecordDate{"the D- line's third date", 0, "D-", 17, 22, Kind::Date};
// The year a sale's first flight is dated in by the rules: the second date's.
inline constexpr Field kFlightYear{"AirEventDate", 0, "D-", 10, 11, Kind::Digits};

// G-, the itinerary.
inline constexpr Field kOrigin{"AirR1", 0, "G-", 8, 10, Kind::Letters};
inline constexpr Field kCountry{"AirDomesticorInter", 0, "G-", 15, 16, Kind::Text};

// H-, a flight segment. Its separators stand at 6, 14, 32, 36 and 54 (a four-letter airport or
// an eighteen-letter city moves the later ones a column on).
inline constexpr std::size_t kSegmentSeparators[] = {6, 14, 32, 36, 54};
inline constexpr Field kSegmentTransient{"transient", 0, "H-", 10, 10, Kind::Text};
inline constexpr Field kDeparture{"AirRouts", 0, "H-", 11, 13, Kind::Code};
inline constexpr Field kDepartureCity{"fcity", 0, "H-", 15, 31, Kind::Text};
inline constexpr Field kArrival{"AirRouts", 0, "H-", 33, 35, Kind::Code};
inline constexpr Field kArrivalCity{"tocity", 0, "H-", 37, 53, Kind::Text};
inline constexpr Field kSegmentCarrier{"carrier", 0, "H-", 55, 56, Kind::Text};
inline constexpr Field kFlightNumber{"AirFlightNo", 0, "H-", 61, 64, Kind::Text};
inline constexpr Field kBookingClass{"AirtktClass", 0, "H-", 66, 66, Kind::Text};
// An OPEN segment writes a ';' at 70 and its date, if any, a column on.
inline constexpr Field kOpenMark{"the flight's date", 0, "H-", 70, 70, Kind::Separator, ';'};
inline constexpr Field kFlightDate{"AirFlightDate", 0, "H-", 70, 74, Kind::Text};
inline constexpr Field kFlightDay{"AirFlightDate", 0, "H-", 70, 71, Kind::Digits};
inline constexpr Field kFlightMonth{"AirFlightDate", 0, "H-", 72, 74, Kind::Month};
inline constexpr Field kDepartureTime{"deptime", 0, "H-", 75, 78, Kind::Text};
inline constexpr Field kArrivalTime{"arrivetime", 0, "H-", 80, 83, Kind::Text};
inline constexpr Field kArrivalDate{"arrivedate", 0, "H-", 85, 89, Kind::Text};
inline constexpr Field kSegmentStatus{"bstatus", 0, "H-", 91, 92, Kind::Text};
inline constexpr Field kSegmentStatus2{"bstatus2", 0, "H-", 96, 97, Kind::Text};
inline constexpr Field kSegmentDesc{"desc0", 0, "H-", 101, 101, Kind::Text};
inline constexpr Field kAircraft{"airplane", 0, "H-", 106, 108, Kind::Text};
inline constexpr Field kBaggage{"bagweight", 0, "H-", 112, 114, Kind::Text};

// K-, the fare line: the fare's currency and amount, then the total beside a fare in the
// books' currency, or the fare's equivalent and the total after a foreign fare.
inline constexpr Field kFareCurrency{"the fare's currency", 0, "K-", 4, 6, Kind::Letters};
inline constexpr Field kFare{"AirFare", 0, "K-", 7, 15, Kind::Amount};
inline constexpr Field kTotalCurrency{"the total's currency", 0, "K-", 30, 32, Kind::Letters};
inline constexpr Field kTotal{"AirGrandTOT", 0, "K-", 33, 43, Kind::Amount};
inline constexpr Field kEquivalentFare{"AirFare", 0, "K-", 22, 30, Kind::Amount};
inline constexpr Field kForeignTotalCurrency{"the total's currency", 0, "K-", 44, 46, Kind::Letters};
inline constexpr Field kForeignTotal{"AirGrandTOT", 0, "K-", 47, 57, Kind::Amount};

// T-, a ticket: ten digits, or ten, '-' and two for a conjunction ticket.
inline constexpr Field kTicketAirline{"Aircarriercod", 0, "T-", 4, 6, Kind::Digits};
inline constexpr Field kTicketNumber{"Airtktno", 0, "T-", 8, 17, Kind::Digits};
inline constexpr Field kConjunctionMark{"Airtktno", 0, "T-", 18, 18, Kind::Separator, '-'};
inline constexpr Field kConjunctionNumber{"Airtktno", 0, "T-", 8, 20, Kind::Text};
inline constexpr Field kTicket{"the ticket", 0, "T-", 4, 20, Kind::Text};

// I-, a passenger: its number, and the name from 9 up to ";;".
inline constexpr Field kPassengerNumber{"the passenger's number", 0, "I-", 3, 5, Kind::Digits};
inline constexpr Field kPassengerSeparator{"the I- line", 0, "I-", 6, 6, Kind::Separator, ';'};
inline constexpr Field kPassengerName{"AirPaxName", 0, "I-", 9, 0, Kind::Text};

// R-, the refunded ticket: its number runs to the first ';'.
inline constexpr Field kRefundedAirline{"Aircarriercod", 0, "R-", 3, 5, Kind::Digits};
inline constexpr Field kRefundedDash{"the R- line", 0, "R-", 6, 6, Kind::Separator, '-'};
inline constexpr Field kRefundedNumber{"Airtktno", 0, "R-", 7, 16, Kind::Digits};

// RF, the refund line: "RFDF;05MAR26;I;LYD500.000;..." from a reservation system, "RFDLYD;..."
// in the agency's layout; its amounts start at 19 in both.
inline constexpr Field kRefundCurrency{"the refund's currency", 0, "RF", 16, 18, Kind::Letters};
inline constexpr Field kAgencyRefundCurrency{"the refund's currency", 0, "RF", 4, 6, Kind::Letters};
inline constexpr std::size_t kRefundAmountsFrom = 19;

// FO, the ticket given in exchange: "FO235-1234567890..." or, without the dash, "FO2351234567890...".
inline constexpr Field kExchangedAirline{"the exchanged ticket's airline", 0, "FO", 3, 5, Kind::Digits};
inline constexpr Field kExchangeDash{"the FO line", 0, "FO", 6, 6, Kind::Separator, '-'};
inline constexpr Field kExchangedNumber{"airfo1", 0, "FO", 7, 16, Kind::Digits};
inline constexpr Field kExchangedNumberNoDash{"airfo1", 0, "FO", 6, 15, Kind::Digits};

// A tax line's items start after its first ';'; the refund's tax line is tagged KRF.
inline constexpr std::size_t kTaxItemsFrom = 5;

}  // namespace varnok::air::layout
