// Settling a ticket before it is posted: the sub-agent of the operator's sign, the agency and
// its account, the commission, the agency's name and the operator's office, each written into
// the ticket's posting plan. The parsed ticket is only read.
#pragma once

#include <exception>
#include <string_view>

#include "air/parsed_ticket.hpp"
#include "core/posting_plan.hpp"
#include "core/reader_state.hpp"
#include "core/ticket_rows.hpp"
#include "db/connection.hpp"
#include "posting/commission.hpp"
#include "posting/lookups.hpp"

namespace varnok::posting {

// Settling that failed part-way: why, and the plan as far as it got, whose sub-agent copies are
// made all the same (a sub-agent found before a later failure always got its copy).
struct SettlingFailed {
    core::PostingPlan plan;
    std::exception_ptr cause;
};

// Each settles the ticket from the plan it is given and returns the settled plan; throws
// SettlingFailed.
class Settlement {
public:
    Settlement(const core::ReaderState& state, core::TicketRows& rows, db::Connection& connection,
               AgencyLookups& lookups, Commission& commission)
        : state_(state), rows_(rows), connection_(connection), lookups_(lookups), commission_(commission) {}

    // A sale's ticket. `keepSubAgentAccount`: the foreign-transaction reader keeps the account
    // the sub-agent check left, where the others take the agency's own.
    core::PostingPlan saleTicket(const air::ParsedTicket& t, core::PostingPlan plan, bool keepSubAgentAccount);
    // A refund: the sale it undoes, the sub-agent of the sign that refunds it and the agency that
    // owns the sale's account, then the commission and the office. `subAgentFirst`: the
    // sub-agent is settled before the agency (the automatic reader settles it after, so that a
    // sub-agent overrides the owner).
    core::PostingPlan refund(const air::ParsedTicket& t, core::PostingPlan plan, bool onlyNewSales, bool subAgentFirst);
    // A void: the sub-agent and the office of the sign that voided it.
    core::PostingPlan voidTicket(const air::ParsedTicket& t, core::PostingPlan plan);
    // The sub-agent of a sign alone (a sale's header, before its tickets are cut).
    core::PostingPlan subAgent(std::string_view sign, core::PostingPlan plan);

private:
    const core::ReaderState& state_;
    core::TicketRows& rows_;
    db::Connection& connection_;
    AgencyLookups& lookups_;
    Commission& commission_;
};

}  // namespace varnok::posting
