// The operation trace: one traceop row for every noteworthy step of reading and posting.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/clock.hpp"
#include "core/company_settings.hpp"
#include "db/connection.hpp"

namespace varnok::trace {

class OperationTrace {
public:
    OperationTrace(db::Connection& connection, const core::CompanySettings& settings, const core::Clock& clock)
        : connection_(connection), settings_(settings), clock_(clock) {}

    // Action and Detail keep their first 45 characters, more1 and more2 their first 25;
    // an empty usn is stored as 0, any other must be a whole number (ConversionError).
    void Register_Step_in_Trace_File(std::string_view Action, std::string_view Detail, std::string_view more1,
                                     std::string_view more2, std::string_view usn, std::int32_t seqsn) {
        Register_Step_in_Trace_File(Action, Detail, more1, more2, usn, seqsn, {});
    }
    // The same with `PC` filled: the foreign-transaction reader marks its own rows so that its
    // recovery can tell them from the automatic reader's identical ones.
    void Register_Step_in_Trace_File(std::string_view Action, std::string_view Detail, std::string_view more1,
                                     std::string_view more2, std::string_view usn, std::int32_t seqsn,
                                     std::string_view PC);

    // The hourly heartbeat row of the polling cycle, on the connection it is given.
    static void writeHeartbeat(db::Connection& connection, const core::Clock& clock);

private:
    db::Connection& connection_;
    const core::CompanySettings& settings_;
    const core::Clock& clock_;
};

}  // namespace varnok::trace
