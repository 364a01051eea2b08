// Loading, recognising and handing over the tickets of one AIR file, with the few steps in
// which the automatic, foreign-transaction and manual readers differ.
#include "reading/hand_over.hpp"

#include <algorithm>
#include <filesystem>

#include "air/record_checks.hpp"
#include "db/query.hpp"
#include "posting/details.hpp"
#include "posting/refund_origin.hpp"
#include "posting/ticket_rows.hpp"
#include "reading/sequence.hpp"
#include "text/ascii.hpp"
#include "text/conversion_error.hpp"
#include "text/numbers.hpp"

namespace varnok::reading {
namespace {

std::string carrierTicket(const air::ParsedTicket& t) { return t.Aircarriercod + "-" + t.Airtktno; }

}  // namespace

bool isInfrastructureFault(const std::exception& e) { return describeFailure(e).infrastructure; }

void FileHandOver::read(const std::string& path, const std::string& traceFile, ReadOutcome& out,
                        NumberedRead numbered) {
    traceFile_ = traceFile;
    numbered_ = std::move(numbered);
    out.result = ReadOutcome::Result::Read;
    out.reread = !numbered_.earlier.empty();
    planInHand_ = false;
    air::ParsedTicket& t = s_.state.ticket;
    try {
        t.resetForFile();
        s_.state.rows.forget();  // whatever a failed read looked up is not this file's
        const air::AirFile file = air::AirFile::load(path, s_.codePage, s_.maxFileBytes);
        const air::FileKind kind = air::recognise(file, t);
        if (const auto other = air::notATicket(file, kind)) {
            out.kind = other->kind;
            throw air::ImplausibleTicket(other->reason);
        }
        air::checkRecordCurrency(file, kind, gateCurrency(), s_.state.books);
        Next next = Next::Go;
        switch (kind) {
            case air::FileKind::Void:
                out.kind = "void";
                next = readVoid(file, out);
                break;
            case air::FileKind::Refund:
                out.kind = "refund";
                next = readRefund(file, out);
                break;
            case air::FileKind::NoTicketET:
            case air::FileKind::NoTicketBT: {
                out.kind = kind == air::FileKind::NoTicketET ? "ET" : "BT";
                db::Transaction tx(s_.connection);
                Register_Airfile(s_.connection, "", "", std::to_string(s_.state.file.NextairFile), out.kind,
                                 text::formatDate(s_.clock.today()));
                numbered_.number.consumeIn();
                tx.commit();
                numbered_.number.settled();
                return;
            }
            case air::FileKind::Sale:
                out.kind = "sale";
                next = readSale(file, out);
                break;
        }
        if (next == Next::Stop) {
            out.result = ReadOutcome::Result::Stopped;  // consumed with the stopping ticket's rows
            return;
        }
        // Every ticket is in the books by now; a crash before this line reads the file again
        // and finds them registered.
        numbered_.number.consumeNow();
    } catch (const SettledFailure& settled) {
        settleFailure(settled.failure(), out);
        if (const auto& recordError = settled.recordError()) {
            // Without its record the file must not count as read: it is read again later.
            out.result = ReadOutcome::Result::Outage;
            out.error += " (and the error could not be recorded: " + *recordError + ")";
        }
    } catch (const std::exception& e) {
        const Failure failure = describeFailure(e);
        settleFailure(failure, out);
        if (!failure.infrastructure) recordFailure(failure, out);
    }
}

void FileHandOver::reject(const std::string& path, const std::string& reason, ReadOutcome& out, NumberedRead numbered) {
    numbered_ = std::move(numbered);
    out.path = path;
    out.result = ReadOutcome::Result::Failed;
    out.error = reason;
    Failure failure;
    failure.error = reason;
    recordFailure(failure, out);
}

void FileHandOver::startPlan() {
    s_.state.plan = core::PostingPlan::startingFrom(s_.state.ticket, s_.state.plan);
    planInHand_ = true;
}

std::string FileHandOver::agentInHand() const {
    return planInHand_ ? s_.state.plan.AirAgentID : s_.state.ticket.AirAgentID;
}

std::string_view FileHandOver::ownMark() const {
    return kind_ == ReaderKind::Foreign ? kForeignReaderMark : std::string_view();
}

std::string FileHandOver::gateCurrency() const {
    // The manual reader books a ticket in the currency it reads; the others in the agency's.
    return kind_ == ReaderKind::Manual ? std::string() : s_.state.books.currency;
}

bool FileHandOver::readEarlier(const air::ParsedTicket& t) {
    auto& earlier = numbered_.earlier;
    const auto found = std::find_if(earlier.begin(), earlier.end(), [&t](const Registration& r) {
        return r.crrid == t.Aircarriercod && r.tktno == t.Airtktno && r.status == t.AirTktStatus;
    });
    if (found == earlier.end()) return false;
    earlier.erase(found);
    return true;
}

UnitServices FileHandOver::unitServices() {
    return UnitServices{s_.connection, s_.trace, s_.state.posting, numbered_.number};
}

OwnRows FileHandOver::ownRows(std::string step, const std::string& date, bool registers) const {
    const air::ParsedTicket& t = s_.state.ticket;
    OwnRows rows;
    if (registers) {
        rows.registration =
            RegistrationRow{t.Aircarriercod, t.Airtktno, std::to_string(s_.state.file.NextairFile), t.AirTktStatus, date};
    }
    rows.step = std::move(step);
    rows.detail = carrierTicket(t);
    rows.traceFile = traceFile_;
    rows.agent = s_.state.plan.AirAgentID;
    rows.mark = ownMark();
    return rows;
}

FileHandOver::Next FileHandOver::postTicket(ReadOutcome& out, OwnRows rows, bool lastOfFile) {
    if (readEarlier(s_.state.ticket)) {
        ++out.ticketsSkipped;
        return Next::Go;
    }
    TicketUnit unit(unitServices(), std::move(rows), lastOfFile);
    switch (unit.post(posting_)) {
        case TicketUnit::Ended::Posted:
            ++out.ticketsPosted;
            return Next::Go;
        case TicketUnit::Ended::InBooks:
            ++out.ticketsInBooks;
            return Next::Go;
        case TicketUnit::Ended::Stopped:
            break;
    }
    return Next::Stop;
}

void FileHandOver::settleFailure(const Failure& failure, ReadOutcome& out) {
    out.error = failure.error;
    out.errorField = failure.field;
    out.errorDetail = failure.detail;
    if (failure.infrastructure) {
        // Nothing is recorded: the number stays, and the same file is read again once the
        // database (or the file) is back.
        out.result = ReadOutcome::Result::Outage;
        out.fileOutage = failure.fileOutage;
        return;
    }
    out.result = ReadOutcome::Result::Failed;
}

FileHandOver::Next FileHandOver::readSale(const air::AirFile& file, ReadOutcome& out) {
    air::ParsedTicket& t = s_.state.ticket;
    air::TicketSlots& slots = s_.state.slots;
    air::parseSaleHeader(file, t);
    // The header's sub-agent, as the old program settled it before the rest was cut: its copy of
    // the file, and the agency a fault of the rest is recorded against.
    startPlan();
    s_.lookups.IS_Subagent(t.AirPNRIssueSign, s_.state.plan);
    std::vector<std::string> messages;
    const bool handOver =
        air::parseSaleBody(file, t, slots, messages, kind_ == ReaderKind::Manual ? &manual_ : nullptr, s_.state.books);
    for (const auto& m : messages) s_.channel.message(m);
    if (!handOver) {
        out.kind = "RF-sale";
        return Next::Go;
    }
    air::checkTicketCount(t, slots);
    const std::string travelRequest = drawTravelRequest(s_.connection, s_.cashier);  // one for all the file's tickets
    const int count = air::saleTicketCount(t);
    for (int slot = 1; slot <= count && slot <= air::kSlotCount; ++slot) {
        // Each further ticket of the file reads its own rows; the first shares the header's.
        if (slot > 1) s_.state.rows.forget();
        if (!air::takeSaleTicket(t, slots, slot)) {
            air::checkSlotHasName(slots, slot);
            continue;
        }
        startPlan();
        out.ticket = carrierTicket(t);
        air::checkPlausible(file, air::FileKind::Sale, t);
        if (kind_ == ReaderKind::Manual) {
            savePerson(slot);
            saveSegments();
        }
        core::PostingPlan& plan = s_.state.plan;
        plan.GenTr = travelRequest;
        settlement_.saleTicket(t, plan, kind_ == ReaderKind::Foreign);
        // The manual reader does not register what it reads: its files are outside the sequence.
        OwnRows rows = ownRows("Reader" + t.AirTktStatus, t.AirIssueDate, kind_ != ReaderKind::Manual);
        if (postTicket(out, std::move(rows), slot == std::min(count, air::kSlotCount)) == Next::Stop) return Next::Stop;
    }
    air::endSaleRead(t);
    return Next::Go;
}

void FileHandOver::saveSegments() {
    // One set of segment rows per ticket, carrying that ticket's own number and status:
    // while the segments are read no ticket of the file is known yet.
    const air::ParsedTicket& t = s_.state.ticket;
    for (const auto& segment : manual_.segments) {
        posting::SavetktDetails(s_.connection, t.Aircarriercod, t.Airtktno, t.AirTktStatus, segment);
    }
}

void FileHandOver::savePerson(int slot) {
    const air::ParsedTicket& t = s_.state.ticket;
    posting::PersonDetails p;
    p.xDatex = text::parseDate(t.AirIssueDate);
    p.xairlineid = t.Aircarriercod;
    p.xtktno = t.Airtktno;
    p.xtkstatus = t.AirTktStatus;
    p.xpax = t.AirPaxName;
    p.xaddress = manual_.airxaddress[static_cast<std::size_t>(slot - 1)];
    // The sale's own route, not the route a refund read earlier left in AirRouteSE.
    p.xroute = posting::routeText(t.AirRouts);
    posting::SavePersonDetails(s_.connection, p);
}

FileHandOver::Next FileHandOver::readRefund(const air::AirFile& file, ReadOutcome& out) {
    air::ParsedTicket& t = s_.state.ticket;
    air::parseRefund(file, t, s_.state.slots, s_.clock.today(), kind_ != ReaderKind::Foreign);
    if (kind_ == ReaderKind::Foreign) t.Airusersign = file.cut(6, 22, 23);
    out.ticket = carrierTicket(t);
    air::checkPlausible(file, air::FileKind::Refund, t);
    const std::string travelRequest = drawTravelRequest(s_.connection, s_.cashier);
    startPlan();
    core::PostingPlan& plan = s_.state.plan;
    plan.GenTr = travelRequest;
    // For the foreign-transaction reader only a new sale in the books tells where the ticket
    // was sold.
    settlement_.refund(t, plan, kind_ == ReaderKind::Foreign, kind_ != ReaderKind::Automatic);
    const char* step = kind_ == ReaderKind::Foreign ? "Refunding Procedure" : "Reader Refunding Procedure";
    return postTicket(out, ownRows(step, t.AirEventDate, true), true);
}

FileHandOver::Next FileHandOver::readVoid(const air::AirFile& file, ReadOutcome& out) {
    air::ParsedTicket& t = s_.state.ticket;
    air::parseVoid(file, t, s_.state.slots, s_.clock.today());
    if (kind_ == ReaderKind::Foreign) t.Airusersign = file.cut(6, 22, 23);
    if (kind_ == ReaderKind::Manual) t.Airusersign = file.cut(2, 30, 31);
    out.ticket = carrierTicket(t);
    air::checkPlausible(file, air::FileKind::Void, t);
    const std::string travelRequest = drawTravelRequest(s_.connection, s_.cashier);
    startPlan();
    core::PostingPlan& plan = s_.state.plan;
    plan.GenTr = travelRequest;
    settlement_.voidTicket(t, plan);
    return postTicket(out, ownRows("Reader Voiding Procedure", t.AirEventDate, true), true);
}

void FileHandOver::recordFailure(const Failure& failure, ReadOutcome& out) {
    // The agency sees in its own books which files need a manual read. A fault of the file
    // outside any ticket's posting: the record and the consumed number stand or fall together.
    const std::string detail = out.ticket.empty() ? std::filesystem::path(out.path).filename().string() : out.ticket;
    try {
        const ReaderErrorRow row{detail, failure.reason(), agentInHand()};
        recordReaderError(unitServices(), row, nullptr, false);
    } catch (const std::exception& e) {
        // Without its record the file must not count as read: it is read again later.
        out.result = ReadOutcome::Result::Outage;
        out.error += " (and the error could not be recorded: " + std::string(e.what()) + ")";
    }
}

}  // namespace varnok::reading
