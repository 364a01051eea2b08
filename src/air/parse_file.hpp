// A record parsed into a value: its kind, the tickets it hands over, what the operator is to
// be told, and what stops it from being (wholly) posted. The readers and the parse command
// walk the same value; nothing here touches the database or writes outside the value.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "air/air_file.hpp"
#include "air/books.hpp"
#include "air/carry_over.hpp"
#include "air/extraction.hpp"
#include "air/parsed_ticket.hpp"
#include "air/record_checks.hpp"
#include "air/where.hpp"
#include "text/dates.hpp"

namespace varnok::air {

// Which reader cuts the record; they differ in a few steps.
enum class ReadBy {
    Automatic,
    Foreign,  // a refund's or void's operator sign from line 6; a refund's "C-" lines are not scanned
    Manual,   // a void's sign from line 2; a sale's fare line with its currency, its segments and contacts
};

// What a read may take from outside its record.
struct ReadContext {
    CarryOver carried;
    Books books;
    text::Date today;  // a void's year, and a refund's without a date line
    ReadBy reader = ReadBy::Automatic;
    // Flag a record that has not ended. The parse command asks it; the numbered readers never
    // read such a record (they wait for its end line), and the manual reader reads what it is given.
    bool flagUnended = false;
};

// Where a problem stops a reader's walk over the record. The readers settle and post as they
// walk, so the place decides what is in the books (and what was looked up) when it stops.
enum class StopAt {
    Record,   // before anything: the record's kind or its currency
    Header,   // a sale's header lines, before its sub-agent is settled; anything in a refund or void
    Body,     // the rest of a sale, before the operator is told its messages
    Booking,  // the sale's tickets as a whole, before the travel-request number is drawn
    Ticket,   // the ticket at `ticket`, once the tickets before it are posted
};

struct Stop {
    StopAt at = StopAt::Record;
    std::size_t ticket = 0;  // StopAt::Ticket: the tickets before it go on; it is tickets[ticket] when listed
    std::exception_ptr error;
};

// A check the record fails, as the parse command lists it.
struct Flag {
    std::optional<std::string> ticket;  // carrier-ticket, for a ticket's own check
    std::string reason;                 // with the place, when there is one
    Where where;                        // the line and columns it concerns (line 0: the record)
    std::string check;                  // the check's own words, without the place
};

struct ParsedFile {
    FileKind kind = FileKind::Sale;
    // The kind as the parse command names it: "sale", "RF-sale", "refund", "void", "ET", "BT",
    // or a record the readers do not post ("EMD", "page", ...; see `other`). Empty when the
    // record could not be recognised.
    std::string kindName;
    std::optional<NotATicket> other;
    // The booking as cut before its tickets: a sale's header (its operator sign), or the
    // ticket as far as a failed cut got.
    ParsedTicket header;
    // The tickets to hand over, in order, each whole. The first that a check flags is listed
    // last; after a check of the whole record fails, only the first is listed.
    std::vector<ParsedTicket> tickets;
    std::vector<std::string> contacts;  // ReadBy::Manual: each listed ticket's passenger contact text
    std::vector<SegmentCut> segments;   // ReadBy::Manual: the sale's flight segments
    std::vector<std::string> messages;  // for the operator; the read goes on
    std::vector<Flag> flags;
    std::exception_ptr error;  // a value the cut could not convert, which ended the cut
    Where errorAt;             // where that value was cut from, when known
    std::string errorField;    // and its field
    // The first of the flags and the error in a reader's walk; nothing when all can be posted.
    std::optional<Stop> stop;
};

// Parses the record. Never throws: what goes wrong is in `flags`, `error` and `stop`.
ParsedFile parseFile(const AirFile& file, const ReadContext& context);

// The currency a total must be in for `reader`: the manual reader books a ticket in the
// currency it reads, the others in the books'.
std::string gateCurrency(ReadBy reader, const Books& books);

}  // namespace varnok::air
