// The steps of cutting an AIR file into parsed tickets, which parseFile walks in order.
// Nothing here touches the database.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "air/air_file.hpp"
#include "air/books.hpp"
#include "air/parsed_ticket.hpp"
#include "text/dates.hpp"

namespace varnok::air {

enum class FileKind { Void, Refund, NoTicketET, NoTicketBT, Sale };

// One flight segment of a sale as the manual reader stores it: cuts of its "H-" line.
struct SegmentCut {
    std::string transient, fairport, fcity, toairport, tocity, carrier, flightno, fclass, depdate, deptime, arrivetime,
        arrivedate, bstatus, bstatus2, desc0, airplane, bagweight;
};

// What only the manual reader takes from a sale: its segments, each passenger's contact
// text, and the booking's currency (AIRPNRCURR) from the fare line.
struct ManualSaleDetails {
    std::vector<SegmentCut> segments;
    std::array<std::string, kSlotCount> airxaddress{};
};

inline constexpr const char* kElectronic = "الكترونية";
inline constexpr const char* kDomestic = "داخلية";
inline constexpr const char* kInternational = "خارجية";

// Sets AirTktStatus1 and AirTktStatus3 from line 2 and tells the kind of file.
FileKind recognise(const AirFile& file, ParsedTicket& t);

// A sale in two steps, so the reader can settle a sub-agent between them as the old
// program did: the header lines (agent, count, carrier, fees), then the rest.
void parseSaleHeader(const AirFile& file, ParsedTicket& t);
// Returns false when the sale turns out to be a refund by its status (nothing to hand
// over). `messages` receives what the operator is to be told without stopping the read.
// With `manual`, the fare line is read as the manual reader reads it and the segments and
// contact texts are collected.
// `books` says which currency is the local one and which country is home.
bool parseSaleBody(const AirFile& file, ParsedTicket& t, TicketSlots& slots, std::vector<std::string>& messages,
                   ManualSaleDetails* manual = nullptr, const Books& books = Books{});
// Notes where slot `i` (0-based)'s airline code and ticket number were cut: its T- line.
void noteTicketCut(ParsedTicket& t, const TicketSlots& slots, std::size_t i);
// The number of slots to hand over (AirtktcountInFile as a whole number).
int saleTicketCount(const ParsedTicket& t);
// Puts slot `slot` (1-based) into the ticket fields; false for an empty slot, which is skipped.
bool takeSaleTicket(ParsedTicket& t, const TicketSlots& slots, int slot);

// A refund up to its database lookups; `today` supplies the year when no refund date was read.
// `scanIssuingAgent` false leaves "C-" lines alone (the foreign-transaction reader takes
// the sign from line 6 instead).
void parseRefund(const AirFile& file, ParsedTicket& t, TicketSlots& slots, const text::Date& today,
                 bool scanIssuingAgent = true, const Books& books = Books{});

// The refund's tax line (KRF): the line after its refund line, past the older refund lines of
// the same ticket a reservation system may write between them as "//RFD...".
std::size_t refundTaxLine(const AirFile& file, std::size_t refundLine);

// A void, dated in the year it is read.
void parseVoid(const AirFile& file, ParsedTicket& t, TicketSlots& slots, const text::Date& today);

// A "T-" line into the next ticket slot: ten digits, or thirteen characters for a ticket
// with conjunction tickets, and the airline code.
void takeTicketLine(const AirFile& file, std::size_t n, TicketSlots& slots);
// A date the record writes YYMMDD (a D- line's), as DD/MM/20YY.
std::string dateOf(const AirFile& file, const layout::Field& f, std::size_t n);
// The passenger's name on I- line n: from column 9 up to ";;" (empty without one).
std::string passengerName(const AirFile& file, std::size_t n);
// Where a T- line's ticket number stands: ten digits, or thirteen characters when a '-' follows them.
const layout::Field& ticketNumberOf(const AirFile& file, std::size_t n);

// A conversion that names the field in its error: "'12x' is not a valid number (AirAgentID)".
int wholeNumberOf(std::string_view text, const char* field);

}  // namespace varnok::air
