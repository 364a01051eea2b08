// Reading one AIR file and handing its tickets over: shared by the automatic, the
// foreign-transaction and the manual reader, which differ in a few documented steps.
#pragma once

#include <string>
#include <vector>

#include "air/air_file.hpp"
#include "air/extraction.hpp"
#include "air/parse_file.hpp"
#include "core/clock.hpp"
#include "core/operator_channel.hpp"
#include "core/reader_state.hpp"
#include "db/connection.hpp"
#include "posting/commission.hpp"
#include "posting/posting.hpp"
#include "posting/settlement.hpp"
#include "reading/agent_copies.hpp"
#include "reading/read_outcome.hpp"
#include "reading/reader_lock.hpp"
#include "reading/sequence.hpp"
#include "reading/ticket_unit.hpp"
#include "trace/operation_trace.hpp"

namespace varnok::reading {

enum class ReaderKind { Automatic, Foreign, Manual };

// What the numbered readers add to a read of their file.
struct NumberedRead {
    // Records the number as read, with the read's last recorded outcome (see TicketUnit).
    PendingNumber number;
    // Tickets registered under this number by an earlier read that was interrupted. Each
    // ticket's registration is committed with its posting, so these are in the books.
    std::vector<Registration> earlier;
};

// The operations a reader hands each ticket through.
struct ReaderServices {
    core::ReaderState& state;
    core::TicketRows& rows;      // what the ticket in hand was looked up in
    db::Connection& connection;  // MyConnection1
    db::Connection& second;      // MyConnection2
    const core::Clock& clock;
    core::OperatorChannel& channel;
    posting::AgencyLookups& lookups;
    posting::Commission& commission;
    posting::CashierAndTravelRequests& cashier;
    trace::OperationTrace& trace;
    posting::Posting& posting;
    const text::CodePage& codePage;
    double settleSeconds = 2;
    double incompleteAfter = 600;
    ReaderLock* lock = nullptr;                               // the database's one reader lock (numbered readers)
    std::uintmax_t maxFileBytes = air::kDefaultMaxFileBytes;  // a larger file is flagged unread
    // Where a sub-agent's copy that fails is kept to be tried again; without one, it is logged.
    AgentCopies* copies = nullptr;
};

class FileHandOver {
public:
    // `posting` posts the ticket in hand, in the unit of work that carries the reader's own rows.
    FileHandOver(ReaderKind kind, const ReaderServices& services, posting::TicketPosting& posting)
        : kind_(kind),
          s_(services),
          posting_(posting),
          settlement_(services.state, services.rows, services.connection, services.lookups, services.commission) {}

    // Loads and recognises the file at `path` and hands its tickets over. Errors are caught
    // and the outcome tells. A fault of the file is recorded as a "Reader Error" trace row
    // (and consumes the number); a fault of the database or the file system leaves nothing
    // behind but the tickets already committed, and the number unconsumed. `traceFile` is
    // what the trace rows name as the file (SS, or the chosen path of a manual read).
    void read(const std::string& path, const std::string& traceFile, ReadOutcome& out, NumberedRead numbered = {});
    // Records a file that is not read at all (incomplete) as the read's failure.
    void reject(const std::string& path, const std::string& reason, ReadOutcome& out, NumberedRead numbered = {});

private:
    // Whether the read goes on after a ticket: an excluded carrier stops it.
    enum class Next { Go, Stop };

    air::ReadContext readContext() const;
    // The reader's walk over the parsed record: at each place where a problem of the record
    // stops it (see StopAt), the problem is raised there, after what comes before it is posted.
    Next walk(const air::ParsedFile& parsed, ReadOutcome& out);
    void stopAt(const air::ParsedFile& parsed, ReadOutcome& out, air::StopAt at, std::size_t ticket = 0);
    Next readSale(const air::ParsedFile& parsed, ReadOutcome& out);
    // A refund's one ticket.
    Next readOne(const air::ParsedFile& parsed, ReadOutcome& out);
    // Each ticket a void lists, in a unit of its own.
    Next readVoids(const air::ParsedFile& parsed, ReadOutcome& out);
    // The reader's own rows for the ticket in hand and its posting, in the ticket's unit of work.
    Next postTicket(ReadOutcome& out, OwnRows rows, bool lastOfFile);
    OwnRows ownRows(std::string step, const std::string& date, bool registers) const;
    bool readEarlier(const air::ParsedTicket& t);
    // The travel-request number the sale's tickets registered by an interrupted read of this
    // file carry in the books; empty when there is none.
    std::string earlierTravelRequest();
    UnitServices unitServices();
    // The file's number consumed in a transaction of its own, fenced as a ticket's is.
    void consumeFenced();
    // The import list's row of the file at path_ (its open one when a read of it was cut off).
    void beginImportRow(std::string record);
    // What this reader writes into the PC column of its own trace rows.
    std::string_view ownMark() const;
    // The ticket in hand, for the failure's record and the operator's post button.
    void takeInHand(const air::ParsedTicket& t);
    // The plan of the ticket in hand starts from the ticket as read.
    void startPlan();
    void keepCarryOver();
    // The plan as posting booked it, once the ticket in hand went to posting; the settled one before.
    const core::PostingPlan& planAsBooked() const;
    // The agency a failure is recorded against: the plan's once the ticket in hand has one.
    std::string agentInHand() const;
    void settleFailure(const Failure& failure, ReadOutcome& out);
    void recordFailure(const Failure& failure, ReadOutcome& out);
    // Settles the ticket in hand's plan with `settle` (plan in, settled plan out), then copies the
    // record into the folder of each sub-agent it found (even when settling fails after that).
    template <class Settle>
    void settle(Settle&& settle);
    void makeCopies();
    void saveSegments(const std::vector<air::SegmentCut>& segments);
    void savePerson(const std::string& contact);

    ReaderKind kind_;
    ReaderServices s_;
    posting::TicketPosting& posting_;
    posting::Settlement settlement_;
    bool planInHand_ = false;  // the ticket in hand has a plan of this read
    bool tookInHand_ = false;  // this read has taken a ticket in hand
    bool booked_ = false;      // the ticket in hand went to posting, which booked it from a plan of its own
    std::string traceFile_;
    std::string path_;  // of the file being read
    ImportRow import_;  // its row on the import list
    NumberedRead numbered_;
};

// True when the exception is a fault of the database or the file system rather than of the
// file: the same read may succeed later.
bool isInfrastructureFault(const std::exception& e);

}  // namespace varnok::reading
