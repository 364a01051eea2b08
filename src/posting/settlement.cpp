// The reader's lookups of a ticket, in the order the rules make them.
#include "posting/settlement.hpp"

#include "posting/refund_origin.hpp"
#include "posting/ticket_rows.hpp"
#include "text/conversion_error.hpp"
#include "text/numbers.hpp"

namespace varnok::posting {
namespace {

// Returns true only when text::toInteger accepts the whole text and false when it throws
// ConversionError, so the settling below can test an id or a carrier code before it converts it;
// any other exception still propagates.
bool isWholeNumber(std::string_view s) {
    try {
        text::toInteger(s);
        return true;
    } catch (const text::ConversionError&) {
        return false;
    }
}

// Runs the steps on a plan it owns. On success the plan is returned by value; on any exception, of
// any type, the plan as far as the steps got travels out in SettlingFailed together with the
// original exception, which the caller can rethrow.
template <class Steps>
core::PostingPlan settling(core::PostingPlan plan, Steps&& steps) {
    try {
        steps(plan);
    } catch (...) {
        throw SettlingFailed{std::move(plan), std::current_exception()};
    }
    return plan;
}

}  // namespace

core::PostingPlan Settlement::subAgent(std::string_view sign, core::PostingPlan plan) {
    return settling(std::move(plan), [&](core::PostingPlan& p) { lookups_.IS_Subagent(sign, p); });
}

core::PostingPlan Settlement::saleTicket(const air::ParsedTicket& t, core::PostingPlan start,
                                         bool keepSubAgentAccount) {
    return settling(std::move(start), [&](core::PostingPlan& plan) {
        lookups_.IS_Subagent(t.AirPNRIssueSign, plan);
        // An empty or non-numeric agent id is replaced by the no-agency id before the conversion
        // on the next line, so a sign with no usable agency still settles.
        if (plan.AirAgentID.empty() || !isWholeNumber(plan.AirAgentID)) plan.AirAgentID = core::kNoAgencyId;
        const int agent = text::toInteger(plan.AirAgentID);
        // The combined lookup runs only for a numeric carrier code; otherwise agencyRow below
        // reads the agency on its own.
        if (isWholeNumber(t.Aircarriercod)) {
            // The airline and the agreement come with the agency, for the commission below.
            lookUpTicket(rows_, connection_, text::toInteger(t.Aircarriercod), agent);
        }
        const auto& agency = agencyRow(rows_, connection_, agent);
        // Unknown agency: the plan falls back to the no-agency id and, unless the sub-agent's
        // account is kept, to the account the company settings name; a known agency gives its own
        // general account instead.
        if (!agency) {
            plan.AirAgentID = core::kNoAgencyId;
            if (!keepSubAgentAccount) plan.AirAgentAccno = state_.settings.GenNOFTGLAccNo;
        } else if (!keepSubAgentAccount) {
            plan.AirAgentAccno = agency->genaccno;
        }
        // The commission is computed only after the agency and account are settled, from the rows
        // looked up above.
        commission_.Commission_Calc(t, plan);
        lookups_.Get_AgencyName(plan.AirAgentID, plan);
        plan.GenOfficeID = lookups_.Get_OfficeID(t.AirPNRIssueSign);
    });
}

core::PostingPlan Settlement::refund(const air::ParsedTicket& t, core::PostingPlan start, bool onlyNewSales,
                                     bool subAgentFirst) {
    return settling(std::move(start), [&](core::PostingPlan& plan) {
        // takeRefundAgency looks the agency up by whatever account the plan holds when it runs, so
        // the position of the sub-agent check around it decides which of the two sets the final
        // agency.
        takeRefundOrigin(connection_, t, plan, onlyNewSales);
        if (subAgentFirst) lookups_.IS_Subagent(t.Airusersign, plan);
        takeRefundAgency(state_.settings, rows_, connection_, plan);
        if (!subAgentFirst) lookups_.IS_Subagent(t.Airusersign, plan);
        commission_.Commission_Calc(t, plan);
        // The office comes from the sign that refunded the ticket, not the sign that issued it.
        plan.GenOfficeID = lookups_.Get_OfficeID(t.Airusersign);
    });
}

// A void settles neither agency nor commission: only the sub-agent and the office of the voiding
// sign.
core::PostingPlan Settlement::voidTicket(const air::ParsedTicket& t, core::PostingPlan start) {
    return settling(std::move(start), [&](core::PostingPlan& plan) {
        lookups_.IS_Subagent(t.Airusersign, plan);
        plan.GenOfficeID = lookups_.Get_OfficeID(t.Airusersign);
    });
}

}  // namespace varnok::posting
