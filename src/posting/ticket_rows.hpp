// The agency's, the airline's and their special agreement's row of the ticket being read, each
// read once per ticket (see core/ticket_rows.hpp for why that is safe).
#pragma once

#include <optional>
#include <string_view>

#include "core/ticket_rows.hpp"
#include "db/connection.hpp"

namespace varnok::posting {

// The agency with this id; empty when it is not listed.
const std::optional<core::AgencyRow>& agencyRow(core::TicketRows& rows, db::Connection& connection, int agencyid);
// The same, for an id as the ticket or a setting carries it. A text that is not plainly an
// agency number is compared by the server as before and not kept.
std::optional<core::AgencyRow> agencyRowByText(core::TicketRows& rows, db::Connection& connection,
                                               std::string_view agencyid);
// The airline (vendor) with this code; empty when it is not listed.
const std::optional<core::VendorRow>& vendorRow(core::TicketRows& rows, db::Connection& connection, int code);
// The agency's special agreement with the airline; empty when there is none.
const std::optional<core::SpecialRow>& specialRow(core::TicketRows& rows, db::Connection& connection, int airlineid,
                                                  int agencyid);
// The sub-agent with this sign; empty when the sign is no sub-agent's.
const std::optional<core::SubagentRow>& subagentRow(core::TicketRows& rows, db::Connection& connection,
                                                    std::string_view usersign);
// Reads the agency, the airline and their agreement in one round trip, unless all three are
// known already; the three lookups above then find them.
void lookUpTicket(core::TicketRows& rows, db::Connection& connection, int airlineid, int agencyid);

// Forgets the rows when it goes out of scope, however the posting ended.
class ForgetTicketRows {
public:
    explicit ForgetTicketRows(core::TicketRows& rows) : rows_(rows) {}
    ForgetTicketRows(const ForgetTicketRows&) = delete;
    ForgetTicketRows& operator=(const ForgetTicketRows&) = delete;
    ~ForgetTicketRows() { rows_.forget(); }

private:
    core::TicketRows& rows_;
};

}  // namespace varnok::posting
