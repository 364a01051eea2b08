// Writes traceop and trace rows.
#include "trace/operation_trace.hpp"

#include <string>

#include "core/tables.hpp"
#include "db/row_writer.hpp"
#include "text/codepage.hpp"
#include "text/numbers.hpp"

namespace varnok::trace {

// Each call inserts one traceop row; utf8Prefix cuts by characters, so an Arabic text keeps 45
// letters, not 45 bytes, and OpID is always written empty.
void OperationTrace::Register_Step_in_Trace_File(std::string_view Action, std::string_view Detail,
                                                 std::string_view more1, std::string_view more2, std::string_view usn,
                                                 std::int32_t seqsn, std::string_view PC) {
    // Convert first: a usn that is no whole number must fail before anything is written.
    const std::int32_t usnNumber = usn.empty() ? 0 : text::toInteger(usn);
    // Read once, so XDate and XTime come from the same moment.
    const text::DateTime now = clock_.now();
    // The row goes through connection_, the connection the trace was built with.
    db::RowWriter(core::tables::kTraceop)
        .text("OpID", "")
        .date("XDate", now.date)
        .time("XTime", now.time)
        .text("Operation", text::utf8Prefix(Action, 45))
        .text("Details", text::utf8Prefix(Detail, 45))
        .text("PC", text::utf8Prefix(PC, 45))
        .text("more1", text::utf8Prefix(more1, 25))
        .text("more2", text::utf8Prefix(more2, 25))
        .text("GenCompID", std::to_string(settings_.GenCompID))
        .integer("usn", usnNumber)
        .integer("seqsn", seqsn)
        .insert(connection_);
}

// Static: uses the connection and clock passed in, not an instance's, and fills only xdate and
// xtime.
void OperationTrace::writeHeartbeat(db::Connection& connection, const core::Clock& clock) {
    const text::DateTime now = clock.now();
    db::RowWriter(core::tables::kTrace).date("xdate", now.date).time("xtime", now.time).insert(connection);
}

}  // namespace varnok::trace
