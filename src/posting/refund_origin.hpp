// Where a refunded ticket came from: whom it was sold to and along which route, and the agency
// the refund is booked to.
#pragma once

#include "air/parsed_ticket.hpp"
#include "core/reader_state.hpp"
#include "core/ticket_rows.hpp"
#include "db/connection.hpp"

namespace varnok::posting {

// The sale behind a refund: the ticket history first, then the sale in the books (with
// `onlyNewSales`, only a new sale counts), else nobody's, as a domestic electronic ticket.
// Sets the plan's agency, its account, the ticket type, the route and the route cells.
void takeRefundOrigin(db::Connection& connection, const air::ParsedTicket& t, core::PostingPlan& plan,
                      bool onlyNewSales);

// The agency that owns the refund's account books the refund throughout; without one, the
// "no agency" agency with the account the company settings name.
void takeRefundAgency(const core::CompanySettings& settings, core::TicketRows& rows, db::Connection& connection,
                      core::PostingPlan& plan);

}  // namespace varnok::posting
