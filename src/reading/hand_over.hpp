// Reading one AIR file and handing its tickets over: shared by the automatic, the
// foreign-transaction and the manual reader, which differ in a few documented steps.
#pragma once

#include <functional>
#include <string>

#include "air/air_file.hpp"
#include "air/extraction.hpp"
#include "core/clock.hpp"
#include "core/operator_channel.hpp"
#include "core/reader_state.hpp"
#include "db/connection.hpp"
#include "posting/commission.hpp"
#include "posting/posting.hpp"
#include "reading/read_outcome.hpp"
#include "trace/operation_trace.hpp"

namespace varnok::reading {

enum class ReaderKind { Automatic, Foreign, Manual };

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

class FileHandOver {
public:
    // `post` posts the ticket in hand and tells whether it wrote anything.
    FileHandOver(ReaderKind kind, ReaderServices services, std::function<bool()> post)
        : kind_(kind), s_(services), post_(std::move(post)) {}

    // Loads and recognises the file at `path` (already chosen and, for the numbered readers,
    // consumed) and hands its tickets over. Errors are caught: the outcome tells, and a
    // "Reader Error" trace row records them. `traceFile` is what the trace rows name as
    // the file (SS, or the chosen path of a manual read).
    void read(const std::string& path, const std::string& traceFile, ReadOutcome& out);

private:
    void readSale(const air::AirFile& file, ReadOutcome& out);
    void readRefund(const air::AirFile& file, ReadOutcome& out);
    void readVoid(const air::AirFile& file, ReadOutcome& out);
    void post(ReadOutcome& out);
    void recordFailure(ReadOutcome& out);
    void saveSegments();
    void savePerson(int slot);

    ReaderKind kind_;
    ReaderServices s_;
    std::function<bool()> post_;
    std::string traceFile_;
    air::ManualSaleDetails manual_;
};

// True once the file has not been written to for `seconds`.
bool fileSettled(const std::string& path, double seconds);

}  // namespace varnok::reading
