// Loading, recognising and handing over the tickets of one AIR file, with the few steps in
// which the automatic, foreign-transaction and manual readers differ.
#include "reading/hand_over.hpp"

#include <algorithm>

#include "air/record_checks.hpp"
#include "db/query.hpp"
#include "platform/paths.hpp"
#include "posting/details.hpp"
#include "posting/refund_origin.hpp"
#include "posting/ticket_rows.hpp"
#include "reading/sequence.hpp"
#include "text/ascii.hpp"
#include "text/conversion_error.hpp"
#include "text/numbers.hpp"

namespace varnok::reading {
bool isInfrastructureFault(const std::exception& e) { return describeFailure(e).infrastructure; }

void FileHandOver::read(const std::string& path, const std::string& traceFile, ReadOutcome& out,
                        NumberedRead numbered) {
    traceFile_ = traceFile;
    path_ = path;
    numbered_ = std::move(numbered);
    out.result = ReadOutcome::Result::Read;
    out.reread = !numbered_.earlier.empty();
    planInHand_ = false;
    tookInHand_ = false;
    import_.end();  // no row until this file is loaded: a failure before that is no file's
    try {
        s_.rows.forget();  // whatever a failed read looked up is not this file's
        std::string record;
        const air::AirFile file = air::AirFile::load(path, s_.codePage, s_.maxFileBytes, &record);
        beginImportRow(std::move(record));
        const air::ParsedFile parsed = air::parseFile(file, readContext());
        import_.cut(parsed.kindName, static_cast<int>(parsed.tickets.size()));
        if (walk(parsed, out) == Next::Stop) {
            out.result = ReadOutcome::Result::Stopped;  // consumed with the stopping ticket's rows
        } else {
            // Every ticket is in the books by now; a crash before this line reads the file again
            // and finds them registered.
            consumeFenced();
        }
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
    keepCarryOver();
}

air::ReadContext FileHandOver::readContext() const {
    air::ReadContext c;
    c.carried = s_.state.carry;
    c.books = s_.state.books;
    c.today = s_.clock.today();
    c.reader = kind_ == ReaderKind::Foreign  ? air::ReadBy::Foreign
               : kind_ == ReaderKind::Manual ? air::ReadBy::Manual
                                             : air::ReadBy::Automatic;
    return c;
}

FileHandOver::Next FileHandOver::walk(const air::ParsedFile& parsed, ReadOutcome& out) {
    if (parsed.other) out.kind = parsed.other->kind;
    stopAt(parsed, out, air::StopAt::Record);
    out.kind = parsed.kindName;
    stopAt(parsed, out, air::StopAt::Header);
    switch (parsed.kind) {
        case air::FileKind::Void:
            return readVoids(parsed, out);
        case air::FileKind::Refund:
            return readOne(parsed, out);
        case air::FileKind::NoTicketET:
        case air::FileKind::NoTicketBT: {
            db::Transaction tx(s_.connection);
            Register_Airfile(s_.connection, "", "", std::to_string(s_.state.file.NextairFile), out.kind,
                             text::formatDate(s_.clock.today()));
            numbered_.number.consumeIn();
            if (const auto fence = unitServices().fence) fence();
            tx.commit();
            numbered_.number.settled();
            return Next::Go;
        }
        case air::FileKind::Sale:
            return readSale(parsed, out);
    }
    return Next::Go;
}

void FileHandOver::stopAt(const air::ParsedFile& parsed, ReadOutcome& out, air::StopAt at, std::size_t ticket) {
    const auto& stop = parsed.stop;
    if (!stop || stop->at != at || (at == air::StopAt::Ticket && stop->ticket != ticket)) return;
    if (at != air::StopAt::Ticket) {
        // The record as far as the cut got is what a failure is recorded against, unless the
        // walk already settled a plan of it.
        if (!planInHand_) takeInHand(parsed.header);
    } else if (ticket < parsed.tickets.size()) {
        takeInHand(parsed.tickets[ticket]);
        startPlan();
        out.ticket = s_.state.ticket.carrierTicket();
    }
    std::rethrow_exception(stop->error);
}

void FileHandOver::reject(const std::string& path, const std::string& reason, ReadOutcome& out, NumberedRead numbered) {
    numbered_ = std::move(numbered);
    path_ = path;
    out.path = path;
    out.result = ReadOutcome::Result::Failed;
    out.error = reason;
    beginImportRow({});
    Failure failure;
    failure.error = reason;
    recordFailure(failure, out);
}

void FileHandOver::takeInHand(const air::ParsedTicket& t) {
    s_.state.ticket = t;
    planInHand_ = false;
    booked_ = false;
    tookInHand_ = true;
}

void FileHandOver::startPlan() {
    s_.state.plan = core::PostingPlan::startingFrom(s_.state.ticket, s_.state.carry);
    planInHand_ = true;
    booked_ = false;
}

template <class Settle>
void FileHandOver::settle(Settle&& settle) {
    try {
        s_.state.plan = settle(s_.state.plan);
    } catch (const posting::SettlingFailed& failed) {
        s_.state.plan = failed.plan;
        makeCopies();
        std::rethrow_exception(failed.cause);
    }
    makeCopies();
}

void FileHandOver::makeCopies() {
    auto& copies = s_.state.plan.copies;
    // A manual read copies the file the operator chose, not the automatic reader's last one.
    const bool chosen = kind_ == ReaderKind::Manual;
    const std::string& name = chosen ? path_ : s_.state.file.Currentfilename;
    for (const auto& copy : copies) {
        s_.state.carry.agentFolder = copy.folder;
        if (copy.folder.empty() || name.empty()) continue;
        const std::string file = chosen ? path_ : s_.state.settings.GenAirFilePath + s_.state.file.Currentfilename;
        if (s_.copies != nullptr) {
            s_.copies->copy(file, copy.folder, copy.sign);
        } else {
            AgentCopies(std::filesystem::path{}).copy(file, copy.folder, copy.sign);
        }
    }
    copies.clear();
}

void FileHandOver::keepCarryOver() {
    // A read that failed before it had a ticket in hand leaves what the last one carried.
    if (tookInHand_) s_.state.carry.keep(s_.state.ticket, planAsBooked().AirAgentGenAccNo);
}

const core::PostingPlan& FileHandOver::planAsBooked() const { return booked_ ? posting_.booked() : s_.state.plan; }

std::string FileHandOver::agentInHand() const {
    return planInHand_ ? planAsBooked().AirAgentID : s_.state.ticket.AirAgentID;
}

std::string_view FileHandOver::ownMark() const {
    return kind_ == ReaderKind::Foreign ? kForeignReaderMark : std::string_view();
}

std::string FileHandOver::earlierTravelRequest() {
    for (const Registration& r : numbered_.earlier) {
        if (r.status != "NW" && r.status != "EX") continue;
        db::Query q(s_.connection,
                    "select tr from foreigntrans where docno = :tktno and carrier = :crrid and status = :status");
        q.setText("tktno", r.tktno);
        q.setText("crrid", r.crrid);
        q.setText("status", r.status);
        if (const auto row = q.open(); row && row->integer("tr") > 0) return std::to_string(row->integer("tr"));
    }
    return {};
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

void FileHandOver::consumeFenced() {
    if (!numbered_.number.pending()) return;  // the last ticket's transaction took it along
    const UnitServices u = unitServices();
    db::Transaction tx(s_.connection);
    if (u.fence) u.fence();
    ImportRow::Step closing;
    closing.closing = true;
    import_.write(s_.connection, closing);
    numbered_.number.consumeIn();
    tx.commit();
    import_.committed();
    numbered_.number.settled();
}

void FileHandOver::beginImportRow(std::string record) {
    const char* reader = kind_ == ReaderKind::Automatic ? "automatic"
                         : kind_ == ReaderKind::Foreign ? "foreign"
                                                        : "manual";
    import_.begin(s_.connection, reader, s_.state.file.NextairFile, platform::nameOf(path_), std::move(record),
                  !numbered_.earlier.empty());
}

UnitServices FileHandOver::unitServices() {
    ReaderLock* lock = s_.lock;
    auto fence = [lock] {
        if (lock != nullptr && lock->reading()) lock->fence();
    };
    return UnitServices{s_.connection, s_.trace, s_.state.posting, numbered_.number, fence, &import_};
}

OwnRows FileHandOver::ownRows(std::string step, const std::string& date, bool registers) const {
    const air::ParsedTicket& t = s_.state.ticket;
    OwnRows rows;
    if (registers) {
        rows.registration = RegistrationRow{t.Aircarriercod, t.Airtktno, std::to_string(s_.state.file.NextairFile),
                                            t.AirTktStatus, date};
    }
    rows.step = std::move(step);
    rows.detail = t.carrierTicket();
    rows.traceFile = traceFile_;
    rows.agent = s_.state.plan.AirAgentID;
    rows.mark = ownMark();
    return rows;
}

FileHandOver::Next FileHandOver::postTicket(ReadOutcome& out, OwnRows rows, bool lastOfFile) {
    // What this ticket's read, lookups and posting leave is carried over however it ends.
    const struct Keep {
        FileHandOver& handOver;
        ~Keep() { handOver.keepCarryOver(); }
    } keep{*this};
    if (readEarlier(s_.state.ticket)) {
        ++out.ticketsSkipped;
        return Next::Go;
    }
    TicketUnit unit(unitServices(), std::move(rows), lastOfFile);
    booked_ = true;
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
        out.setupMissing = failure.setupMissing;
        return;
    }
    out.result = ReadOutcome::Result::Failed;
}

FileHandOver::Next FileHandOver::readSale(const air::ParsedFile& parsed, ReadOutcome& out) {
    // The header's sub-agent, as the old program settled it before the rest was cut: its copy of
    // the file, and the agency a fault of the rest is recorded against.
    takeInHand(parsed.header);
    startPlan();
    settle(
        [&](core::PostingPlan plan) { return settlement_.subAgent(parsed.header.AirPNRIssueSign, std::move(plan)); });
    stopAt(parsed, out, air::StopAt::Body);
    for (const auto& m : parsed.messages) s_.channel.message(m);
    if (parsed.kindName == "RF-sale") return Next::Go;  // a refund by its status: nothing to hand over
    stopAt(parsed, out, air::StopAt::Booking);
    // One for all the file's tickets: the one its tickets already in the books carry, when an
    // earlier read of it was cut off, so that a booking never has two.
    std::string travelRequest = earlierTravelRequest();
    if (travelRequest.empty()) travelRequest = drawTravelRequest(s_.connection, s_.cashier);
    for (std::size_t i = 0; i < parsed.tickets.size(); ++i) {
        // Each further ticket of the file reads its own rows; the first shares the header's.
        if (i > 0) s_.rows.forget();
        stopAt(parsed, out, air::StopAt::Ticket, i);
        takeInHand(parsed.tickets[i]);
        startPlan();
        const air::ParsedTicket& t = s_.state.ticket;
        out.ticket = t.carrierTicket();
        if (kind_ == ReaderKind::Manual) {
            savePerson(parsed.contacts[i]);
            saveSegments(parsed.segments);
        }
        s_.state.plan.GenTr = travelRequest;
        settle([&](core::PostingPlan plan) {
            return settlement_.saleTicket(t, std::move(plan), kind_ == ReaderKind::Foreign);
        });
        // The manual reader does not register what it reads: its files are outside the sequence.
        OwnRows rows = ownRows("Reader" + t.AirTktStatus, t.AirIssueDate, kind_ != ReaderKind::Manual);
        // With a stop after it, the number goes with the stop's record instead.
        const bool last = i + 1 == parsed.tickets.size() && !parsed.stop;
        if (postTicket(out, std::move(rows), last) == Next::Stop) return Next::Stop;
    }
    stopAt(parsed, out, air::StopAt::Ticket, parsed.tickets.size());
    return Next::Go;
}

void FileHandOver::saveSegments(const std::vector<air::SegmentCut>& segments) {
    // One set of segment rows per ticket, carrying that ticket's own number and status:
    // while the segments are read no ticket of the file is known yet.
    const air::ParsedTicket& t = s_.state.ticket;
    for (const auto& segment : segments) {
        posting::SavetktDetails(s_.connection, t.Aircarriercod, t.Airtktno, t.AirTktStatus, segment);
    }
}

void FileHandOver::savePerson(const std::string& contact) {
    const air::ParsedTicket& t = s_.state.ticket;
    posting::PersonDetails p;
    p.xDatex = text::parseDate(t.AirIssueDate);
    p.xairlineid = t.Aircarriercod;
    p.xtktno = t.Airtktno;
    p.xtkstatus = t.AirTktStatus;
    p.xpax = t.AirPaxName;
    p.xaddress = contact;
    // The sale's own route, not the route a refund read earlier left in AirRouteSE.
    p.xroute = posting::routeText(t.AirRouts);
    posting::SavePersonDetails(s_.connection, p);
}

FileHandOver::Next FileHandOver::readVoids(const air::ParsedFile& parsed, ReadOutcome& out) {
    stopAt(parsed, out, air::StopAt::Ticket, 0);
    const std::string travelRequest = drawTravelRequest(s_.connection, s_.cashier);  // one for the file
    for (std::size_t i = 0; i < parsed.tickets.size(); ++i) {
        if (i > 0) s_.rows.forget();
        stopAt(parsed, out, air::StopAt::Ticket, i);
        takeInHand(parsed.tickets[i]);
        const air::ParsedTicket& t = s_.state.ticket;
        out.ticket = t.carrierTicket();
        startPlan();
        s_.state.plan.GenTr = travelRequest;
        settle([&](core::PostingPlan plan) { return settlement_.voidTicket(t, std::move(plan)); });
        const bool last = i + 1 == parsed.tickets.size() && !parsed.stop;
        if (postTicket(out, ownRows("Reader Voiding Procedure", t.AirEventDate, true), last) == Next::Stop) {
            return Next::Stop;
        }
    }
    stopAt(parsed, out, air::StopAt::Ticket, parsed.tickets.size());
    return Next::Go;
}

FileHandOver::Next FileHandOver::readOne(const air::ParsedFile& parsed, ReadOutcome& out) {
    stopAt(parsed, out, air::StopAt::Ticket, 0);
    takeInHand(parsed.tickets.front());
    const air::ParsedTicket& t = s_.state.ticket;
    out.ticket = t.carrierTicket();
    const std::string travelRequest = drawTravelRequest(s_.connection, s_.cashier);
    startPlan();
    s_.state.plan.GenTr = travelRequest;
    // For the foreign-transaction reader only a new sale in the books tells where the ticket
    // was sold.
    settle([&](core::PostingPlan plan) {
        return settlement_.refund(t, std::move(plan), kind_ == ReaderKind::Foreign, kind_ != ReaderKind::Automatic);
    });
    const char* step = kind_ == ReaderKind::Foreign ? "Refunding Procedure" : "Reader Refunding Procedure";
    return postTicket(out, ownRows(step, t.AirEventDate, true), true);
}

void FileHandOver::recordFailure(const Failure& failure, ReadOutcome& out) {
    // The agency sees in its own books which files need a manual read. A fault of the file
    // outside any ticket's posting: the record and the consumed number stand or fall together.
    const std::string detail = out.ticket.empty() ? platform::nameOf(out.path) : out.ticket;
    try {
        const ReaderErrorRow row{detail, failure.reason(), agentInHand(), failure.at, failure.field};
        recordReaderError(unitServices(), row, nullptr, false);
    } catch (const std::exception& e) {
        // Without its record the file must not count as read: it is read again later.
        out.result = ReadOutcome::Result::Outage;
        out.error += " (and the error could not be recorded: " + std::string(e.what()) + ")";
    }
}

}  // namespace varnok::reading
