// One ticket's transaction, and the record of a failed read.
#include "reading/ticket_unit.hpp"

#include <stdexcept>

#include "air/air_file.hpp"
#include "air/record_checks.hpp"
#include "db/error.hpp"
#include "posting/posting.hpp"
#include "reading/sequence.hpp"
#include "text/ascii.hpp"
#include "text/conversion_error.hpp"

namespace varnok::reading {

Failure describeFailure(const std::exception& e) {
    Failure f;
    // A message may quote the file's own bytes: a NUL would cut the record and the log line short.
    f.error = text::printable(e.what());
    if (const auto* conversion = dynamic_cast<const text::ConversionError*>(&e); conversion != nullptr) {
        f.field = conversion->field();
        f.detail = conversion->detail();
        // A value of the record names where it was cut from in its error already.
        f.where = conversion->where();
        f.at = air::Where{conversion->line(), conversion->fromColumn(), conversion->toColumn()};
    }
    if (const auto* flagged = dynamic_cast<const air::ImplausibleTicket*>(&e); flagged != nullptr) {
        f.where = flagged->where().text();
        f.at = flagged->where();
        f.check = text::printable(flagged->reason());
    }
    if (const auto* d = dynamic_cast<const db::Error*>(&e)) {
        f.infrastructure = d->infrastructure();
        f.setupMissing = d->setupMissing();
    }
    if (const auto* file = dynamic_cast<const air::FileError*>(&e)) {
        f.infrastructure = file->retryLater();
        f.fileOutage = f.infrastructure;
    }
    return f;
}

namespace {

void writeRows(const UnitServices& s, const OwnRows& rows, std::int32_t serial) {
    if (const auto& r = rows.registration)
        Register_Airfile(s.connection, r->crrid, r->tktno, r->fileno, r->status, r->date);
    s.trace.Register_Step_in_Trace_File(rows.step, rows.detail, rows.traceFile, rows.agent, "0", serial, rows.mark);
}

}  // namespace

namespace {

void writeReaderError(const UnitServices& s, const ReaderErrorRow& row, const OwnRows* rows, bool freshSerial) {
    const std::int32_t previous = s.serials.SeqSn;
    db::Transaction tx(s.connection);
    // The old program had committed the reader's rows before the posting began: the record
    // keeps them, with the serial they were written with.
    if (rows != nullptr) writeRows(s, *rows, previous);
    const std::int32_t serial = freshSerial ? posting::drawSerial(s.connection) : previous;
    s.trace.Register_Step_in_Trace_File("Reader Error", row.detail, row.reason, row.agent, "0", serial);
    if (s.import != nullptr) {
        ImportRow::Step step;
        step.reason = row.reason;
        step.where = row.where;
        step.field = row.field;
        step.closing = true;
        s.import->write(s.connection, step);
    }
    s.number.consumeIn();
    // Last, so that the lease's row is locked for the commit alone (see TicketUnit::post).
    if (s.fence) s.fence();
    tx.commit();
    if (s.import != nullptr) s.import->committed();
    s.number.settled();
    s.serials.SeqSn = serial;
}

}  // namespace

void recordReaderError(const UnitServices& s, const ReaderErrorRow& row, const OwnRows* rows, bool freshSerial) {
    try {
        writeReaderError(s, row, rows, freshSerial);
    } catch (const std::exception& e) {
        if (s.import != nullptr) s.import->rolledBack();
        // A text the books cannot take (a byte the code page has no character for, a value
        // longer than its column) is no outage: waiting would only meet it again, and every
        // file after this one with it. The file is recorded with what any column can hold.
        if (describeFailure(e).infrastructure) throw;
        const ReaderErrorRow safe{text::printableAscii(row.detail), text::printableAscii(row.reason),
                                  text::printableAscii(row.agent), row.where, text::printableAscii(row.field)};
        try {
            writeReaderError(s, safe, nullptr, freshSerial);
        } catch (const std::exception&) {
            if (s.import != nullptr) s.import->rolledBack();
            throw;
        }
    }
}

std::string drawTravelRequest(db::Connection& connection, posting::CashierAndTravelRequests& cashier) {
    if (connection.inTransaction()) {
        throw std::logic_error("the travel-request number is drawn before a ticket's transaction begins");
    }
    return cashier.Get_TR();
}

void TicketUnit::writeImportRow(const posting::TicketPosting& posting, bool excluded) const {
    if (s_.import == nullptr) return;
    ImportRow::Step step;
    if (!excluded && posting.wroteRows()) {
        const air::ParsedTicket& t = posting.ticketInHand();
        step.document = t.carrierTicket() + " " + t.AirPaxName;
        step.total = t.AirGrandTOT.converted().value_or(air::Money{});
    }
    step.closing = lastOfFile_ || excluded;
    if (step.document || step.closing) s_.import->write(s_.connection, step);
}

void TicketUnit::writeOwnRows(std::int32_t previousSerial) const {
    if (rows_) writeRows(s_, *rows_, previousSerial);
}

TicketUnit::Ended TicketUnit::post(posting::TicketPosting& posting) {
    posting.begin();
    const std::int32_t previous = s_.serials.SeqSn;
    const bool excluded = posting.excluded();
    bool drawn = false;
    bool rowsWritten = false;
    try {
        db::Transaction tx(s_.connection);
        if (posting.drawsSerial()) {
            s_.serials.SeqSn = posting::drawSerial(s_.connection);
            drawn = true;
        }
        writeOwnRows(previous);
        rowsWritten = true;
        if (!excluded) posting.write();
        writeImportRow(posting, excluded);
        // An excluded carrier ends the read: its number goes with this ticket's rows.
        if (lastOfFile_ || excluded) s_.number.consumeIn();
        // The lease renewed in the same transaction, last: a reader that lost it rolls all of
        // this back, and the lease's row stays locked for the commit alone, so a reader frozen in
        // the middle of a ticket does not keep a taker from the lease. The rows it wrote so far
        // stay locked until its connection goes, which the taker ends (ReaderLock).
        if (s_.fence) s_.fence();
        tx.commit();
        if (s_.import != nullptr) s_.import->committed();
        if (lastOfFile_ || excluded) s_.number.settled();
    } catch (const std::exception& e) {
        // Rolled back: the last posting in the books is still the one before.
        s_.serials.SeqSn = previous;
        if (s_.import != nullptr) s_.import->rolledBack();
        Failure failure = describeFailure(e);
        if (!rows_ || failure.infrastructure) throw;
        std::optional<std::string> recordError;
        try {
            const ReaderErrorRow row{rows_->detail, failure.reason(), posting.agentInHand(), failure.at, failure.field};
            recordReaderError(s_, row, rowsWritten ? &*rows_ : nullptr, drawn);
        } catch (const std::exception& r) {
            recordError = r.what();
        }
        throw SettledFailure(std::move(failure), std::move(recordError));
    }
    if (excluded) return Ended::Stopped;
    posting.tellOperator();
    return posting.wroteRows() ? Ended::Posted : Ended::InBooks;
}

TicketUnit::Ended postInHand(db::Connection& connection, trace::OperationTrace& trace, core::PostingValues& serials,
                             posting::TicketPosting& posting) {
    PendingNumber none;
    return TicketUnit(UnitServices{connection, trace, serials, none}, std::nullopt, false).post(posting);
}

}  // namespace varnok::reading
