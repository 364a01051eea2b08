// The automatic reader: the next numbered AIR file, recognised and handed over ticket by
// ticket to posting.
#pragma once

#include "air/air_file.hpp"
#include "core/clock.hpp"
#include "core/operator_channel.hpp"
#include "core/reader_state.hpp"
#include "db/connection.hpp"
#include "posting/commission.hpp"
#include "posting/posting.hpp"
#include "reading/read_outcome.hpp"
#include "reading/sequence.hpp"
#include "trace/operation_trace.hpp"

#include <string>

namespace varnok::reading {

// The operations a reader hands each ticket through.
struct ReaderServices {
    core::ReaderState& state;
    db::Connection& connection;  // MyConnection1
    const core::Clock& clock;
    core::OperatorChannel& channel;
    posting::AgencyLookups& lookups;
    posting::Commission& commission;
    posting::CashierAndTravelRequests& cashier;
    trace::OperationTrace& trace;
    posting::Posting& posting;
    const text::CodePage& codePage;
    double settleSeconds = 2;
};

class AutomaticReader {
public:
    explicit AutomaticReader(ReaderServices services)
        : s_(services), sequence_(SequenceKind::Automatic, services.state, services.connection, services.clock) {}

    // BitBtn1Click: at most one file. A conversion or database error ends the read (the
    // file stays consumed) and is recorded as a "Reader Error" trace row.
    ReadOutcome readNext();

private:
    void readSale(const air::AirFile& file, ReadOutcome& out);
    void readRefund(const air::AirFile& file, ReadOutcome& out);
    void readVoid(const air::AirFile& file, ReadOutcome& out);
    void post(ReadOutcome& out);
    void recordFailure(ReadOutcome& out);

    ReaderServices s_;
    FileSequence sequence_;
};

// True once the file has not been written to for `seconds`.
bool fileSettled(const std::string& path, double seconds);

}  // namespace varnok::reading
