// Settling a ticket before it is posted: the sub-agent of the operator's sign, the agency and
// its account, the commission, the agency's name and the operator's office, each written into
// the ticket's posting plan. The parsed ticket is only read.
#pragma once

#include <string_view>

#include "air/parsed_ticket.hpp"
#include "core/posting_plan.hpp"
#include "core/reader_state.hpp"
#include "core/ticket_rows.hpp"
#include "db/connection.hpp"
#include "posting/commission.hpp"
#include "posting/lookups.hpp"

namespace varnok::posting {

class Settlement {
public:
    Settlement(const core::ReaderState& state, core::TicketRows& rows, db::Connection& connection,
               AgencyLookups& lookups, Commission& commission)
        : state_(state), rows_(rows), connection_(connection), lookups_(lookups), commission_(commission) {}

    // A sale's ticket. `keepSubAgentAccount`: the foreign-transaction reader keeps the account
    // the sub-agent check left, where the others take the agency's own.
    void saleTicket(const air::ParsedTicket& t, core::PostingPlan& plan, bool keepSubAgentAccount);
    // A refund: the sale it undoes, the sub-agent of the sign that refunds it and the agency that
    // owns the sale's account, then the commission and the office. `subAgentFirst`: the
    // sub-agent is settled before the agency (the automatic reader settles it after, so that a
    // sub-agent overrides the owner).
    void refund(const air::ParsedTicket& t, core::PostingPlan& plan, bool onlyNewSales, bool subAgentFirst);
    // A void: the sub-agent and the office of the sign that voided it.
    void voidTicket(const air::ParsedTicket& t, core::PostingPlan& plan);

private:
    const core::ReaderState& state_;
    core::TicketRows& rows_;
    db::Connection& connection_;
    AgencyLookups& lookups_;
    Commission& commission_;
};

}  // namespace varnok::posting
