// What the record itself says before anything is posted: records that are no ticketing event
// (EMD and MCO documents, invoices, restores, cancelled refunds, records without a fare, a
// page of a longer record without its own booking block), and a plausibility gate over each ticket about to be posted.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "air/air_file.hpp"
#include "air/extraction.hpp"
#include "air/parsed_ticket.hpp"
#include "air/where.hpp"

namespace varnok::air {

// A record the readers do not post, with a short kind for `parse` ("EMD", "invoice", "page")
// and the reason the agency reads ("EMD record: not posted").
struct NotATicket {
    std::string kind;
    std::string reason;
};

// Checked after recognise(): nothing for a record to read as `kind`.
std::optional<NotATicket> notATicket(const AirFile& file, FileKind kind);

// Line 2, 16-18: "k/n" when the record is page k of a booking that takes n files. Each page
// repeats the booking block with its own fare line, so it is read as a record of its own.
struct Page {
    int number;
    int of;
    std::string text() const { return std::to_string(number) + "/" + std::to_string(of); }
};
// The page, or nothing for a record of one page ("1/1") or one that names none.
std::optional<Page> pageOf(const AirFile& file);

// A ticket the record contradicts; never posted. Its message names the line (and columns)
// it concerns, when there is one, then the check: "line 7, columns 22-23: ...".
class ImplausibleTicket : public std::runtime_error {
public:
    explicit ImplausibleTicket(const std::string& reason, Where where = {})
        : std::runtime_error(where.line == 0 ? reason : where.text() + ": " + reason), where_(where), reason_(reason) {}
    const Where& where() const noexcept { return where_; }
    // The check's own words, without the place.
    const std::string& reason() const noexcept { return reason_; }

private:
    Where where_;
    std::string reason_;
};

// The gate, part one, before the record is cut: the currency of a sale's total or a refund
// must be the books' own. An empty `currency` checks only that the fare line can be cut at
// all (the manual reader keeps the currency it reads). Gives the flag, or nothing: a record in
// another currency is common (an agency's records in its other offices' currencies), so it is
// told without the cost of an exception.
std::optional<ImplausibleTicket> recordCurrencyFlag(const AirFile& file, FileKind kind, std::string_view currency,
                                                    const Books& books = Books{});

// The gate, part two: throws ImplausibleTicket naming the first check the ticket in hand fails.
void checkPlausible(const AirFile& file, FileKind kind, const ParsedTicket& t);

// A slot that has a ticket but no passenger name (an "I-" line without its ";;"): the rules
// would skip it in silence, so the ticket would be in no book at all. Throws ImplausibleTicket.
void checkSlotHasName(const TicketSlots& slots, int slot);

// True when the record's last line (blank lines aside) is its end line, "ENDX" or "END".
bool hasEndLine(const AirFile& file);

// A sale's tickets as the file holds them: its passenger lines (I-) and ticket lines (T-)
// pair one to one, and line 4's count agrees with them. The count decides how many tickets
// are read, so a count short of the tickets would leave some in no book, and a stray I- line
// would move names onto the wrong tickets. Throws ImplausibleTicket naming both numbers.
void checkTicketCount(const ParsedTicket& t, const TicketSlots& slots);

// An "FO" line that carries an exchanged ticket: a 3-digit airline code, an optional "-",
// then a 10-digit ticket number. Gives that number; nothing for a passenger-identity line
// ("FOI XX  FOID-PP...") or any other "FO" text.
std::optional<std::string> exchangedTicket(std::string_view line);

// "(CHD)" in a name line gives CHD, "(INF)" INF, anything else ADT.
std::string paxAgeOf(std::string_view nameLine);

}  // namespace varnok::air
