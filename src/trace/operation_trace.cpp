// Writes traceop and trace rows.
#include "trace/operation_trace.hpp"

#include <string>

#include "db/query.hpp"
#include "text/codepage.hpp"
#include "text/numbers.hpp"

namespace varnok::trace {

void OperationTrace::Register_Step_in_Trace_File(std::string_view Action, std::string_view Detail,
                                                 std::string_view more1, std::string_view more2, std::string_view usn,
                                                 std::int32_t seqsn, std::string_view PC) {
    // Convert first: a usn that is no whole number must fail before anything is written.
    const std::int32_t usnNumber = usn.empty() ? 0 : text::toInteger(usn);
    const text::DateTime now = clock_.now();
    db::Query q(connection_, {"Insert into traceop (OpID, XDate, XTime, Operation, ",
                              " Details, PC, more1,more2,GenCompID, usn, seqsn) Values(:X1,:X2,:X3,:X4, ",
                              ":X5,:X6,:X7,:X8, :X9, :x10, :x11)"});
    q.setText("X1", "");
    q.setDate("X2", now.date);
    q.setTime("X3", now.time);
    q.setText("X4", text::utf8Prefix(Action, 45));
    q.setText("X5", text::utf8Prefix(Detail, 45));
    q.setText("X6", text::utf8Prefix(PC, 45));
    q.setText("X7", text::utf8Prefix(more1, 25));
    q.setText("X8", text::utf8Prefix(more2, 25));
    q.setText("X9", std::to_string(settings_.GenCompID));
    q.setInteger("x10", usnNumber);
    q.setInteger("x11", seqsn);
    q.execute();
}

void OperationTrace::writeHeartbeat(db::Connection& connection, const core::Clock& clock) {
    const text::DateTime now = clock.now();
    db::Query q(connection, "insert into trace (xdate, xtime) values (:x1, :x2) ");
    q.setDate("X1", now.date);
    q.setTime("X2", now.time);
    q.execute();
}

}  // namespace varnok::trace
