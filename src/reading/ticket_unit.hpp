// One ticket's unit of work: the transaction that holds a reader's own rows for the ticket,
// its posting and, with the file's last ticket, the consumed file number.
//
// Why no ticket is lost or posted twice, whatever moment a crash hits:
// - A file number counts as consumed only in the transaction of the read's last recorded
//   outcome: the last ticket's posting, a "Reader Error" row, a batch marker, or the stop at
//   an excluded carrier. Until that commits, the number is read again.
// - Each ticket's registration (airfilestkt) and the reader's trace row commit in the ticket's
//   own posting transaction, so a registered ticket is a posted one. A second read of the
//   number skips what the first registered.
// - A fault of the ticket rolls its transaction back, then writes the reader's rows, the
//   "Reader Error" row and the consumed number together in a transaction of their own. A fault
//   of the database or the file system writes nothing: the file is read again later.
//
// The order rules:
// - The travel-request number is drawn before the ticket's transaction begins (see
//   drawTravelRequest), in a transaction of its own.
// - The serial is drawn inside the transaction, so the counter commits with the posting and a
//   rollback hands the serial back; the failure's record then draws one of its own.
// - The reader's trace row carries the serial of the posting before this one, as the stored
//   rows always have: it is written before this posting's serial is its own.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "air/where.hpp"
#include "core/reader_state.hpp"
#include "db/connection.hpp"
#include "posting/cashier.hpp"
#include "posting/ticket_posting.hpp"
#include "reading/import_list.hpp"
#include "trace/operation_trace.hpp"

namespace varnok::reading {

// The read's file number until it is consumed: once, inside the transaction of the read's
// last recorded outcome, and settled only when that transaction commits.
class PendingNumber {
public:
    PendingNumber() = default;  // a read with no number to consume (a manual read, an operator's post)
    explicit PendingNumber(std::function<void()> consume) : consume_(std::move(consume)) {}

    bool pending() const noexcept { return static_cast<bool>(consume_); }
    // Writes the consumption into the transaction the caller holds open; call settled() once
    // it commits. A rollback leaves the number pending.
    void consumeIn() const {
        if (consume_) consume_();
    }
    void settled() noexcept { consume_ = nullptr; }

private:
    std::function<void()> consume_;
};

// What went wrong, in parts: the "Reader Error" row and the log line are built from them.
struct Failure {
    std::string error;            // the whole message, control characters escaped, with its place
    std::string where;            // "line 12, columns 7-15": where in the record, when known
    std::string check;            // a record check's own words, without the place
    std::string field;            // the field a conversion failed on, when it named one
    std::string detail;           // that conversion's message without the field
    bool infrastructure = false;  // a fault of the database or the file system: read again later
    bool fileOutage = false;      // of the file system (this user may not read the file)
    bool setupMissing = false;    // a setup step left undone: a table of the program's own is missing
    air::Where at;                // where in the record, when a flag says

    // The trace keeps only 25 characters of it: the field comes first, and never the place
    // (the log and status give it).
    std::string reason() const {
        if (!field.empty()) return field + ": " + detail;
        return check.empty() ? error : check;
    }
};
// What `e` says; a value of the record placed itself where it was cut from when it failed.
Failure describeFailure(const std::exception& e);

// A ticket's fault after its unit settled it: recorded, or (when even the record could not be
// written) left for a later read.
class SettledFailure : public std::exception {
public:
    SettledFailure(Failure failure, std::optional<std::string> recordError)
        : failure_(std::move(failure)), recordError_(std::move(recordError)) {}
    const char* what() const noexcept override { return failure_.error.c_str(); }
    const Failure& failure() const noexcept { return failure_; }
    // Why the record could not be written; nothing when it was.
    const std::optional<std::string>& recordError() const noexcept { return recordError_; }

private:
    Failure failure_;
    std::optional<std::string> recordError_;
};

// One airfilestkt row of a ticket.
struct RegistrationRow {
    std::string crrid, tktno, fileno, status, date;
};

// What a reader writes of its own for one ticket.
struct OwnRows {
    std::optional<RegistrationRow> registration;  // none for the manual reader's sale
    std::string step;                             // the trace row's Action
    std::string detail;                           // carrier-ticket
    std::string traceFile;                        // the file as the trace names it
    std::string agent;
    std::string_view mark;  // PC: the foreign-transaction reader's mark, empty for the others
};

struct UnitServices {
    db::Connection& connection;
    trace::OperationTrace& trace;
    core::PostingValues& serials;  // SeqSn
    PendingNumber& number;
    // Inside every transaction that writes, before its writes: throws when this reader may
    // write no more (its lease on the database is lost). Empty: nothing to check.
    std::function<void()> fence = {};
    // The import list's row of the file being read, written in the same transactions; none for
    // a ticket posted by the operator's button.
    ImportRow* import = nullptr;
};

// A "Reader Error" row: what failed and why.
struct ReaderErrorRow {
    std::string detail;  // the ticket in hand, or the file's name
    std::string reason;
    std::string agent;
    air::Where where = {};   // where in the record a flag points, for the import list
    std::string field = {};  // the field it names
};

// The record of a failed read in a transaction of its own: the failing ticket's own rows when
// its posting had begun, the "Reader Error" row and the consumed number. With `freshSerial`
// (the failed posting handed its serial back) the row draws a serial of its own; otherwise it
// carries the last posting's. A text the books cannot take is written as printable ASCII
// instead, so a file is never held back by what its record says; throws when even that cannot
// be written (the database's fault).
void recordReaderError(const UnitServices& s, const ReaderErrorRow& row, const OwnRows* rows, bool freshSerial);

// The travel-request number for the tickets about to be posted, drawn in a transaction of its
// own before a ticket's transaction begins: a sale draws one for all its tickets, a refund or
// a void one for its ticket.
std::string drawTravelRequest(db::Connection& connection, posting::CashierAndTravelRequests& cashier);

class TicketUnit {
public:
    enum class Ended {
        Posted,   // the posting wrote rows
        InBooks,  // the posting found the ticket in the books and wrote nothing
        Stopped,  // an excluded carrier: the reader's rows and the number are in, and the read ends
    };

    // `rows` nothing: an operator's post of the ticket in hand, which writes no rows of a
    // reader's and records no failure. `lastOfFile`: the number is consumed with this ticket.
    TicketUnit(const UnitServices& services, std::optional<OwnRows> rows, bool lastOfFile)
        : s_(services), rows_(std::move(rows)), lastOfFile_(lastOfFile) {}

    // Runs the ticket's transaction. A fault of the ticket is recorded (see above) and thrown on
    // as SettledFailure; a fault of the database or the file system is thrown on as it came,
    // with nothing recorded. An operator's post throws every fault on as it came.
    Ended post(posting::TicketPosting& posting);

private:
    void writeOwnRows(std::int32_t previousSerial) const;
    // The ticket, and the file's end with the last ticket, on the import list's row.
    void writeImportRow(const posting::TicketPosting& posting, bool excluded) const;

    UnitServices s_;
    std::optional<OwnRows> rows_;
    bool lastOfFile_;
};

// The operator's hidden buttons post the ticket in hand: a unit with no reader's rows and no
// number, which throws every fault on as it came.
TicketUnit::Ended postInHand(db::Connection& connection, trace::OperationTrace& trace, core::PostingValues& serials,
                             posting::TicketPosting& posting);

}  // namespace varnok::reading
