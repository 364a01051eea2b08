// Sub-agents, operators' offices and agency names.
#include "posting/lookups.hpp"

#include "air/extraction.hpp"
#include "db/query.hpp"
#include "posting/ticket_rows.hpp"

namespace varnok::posting {

// The sub-agent's row gives the agency id (rizft) and the folder (agentpath). That id is then
// looked up as an agency, and the account and name are filled only when it is listed.
std::optional<SubAgent> AgencyLookups::findSubAgent(std::string_view subagentsign) {
    const auto& row = subagentRow(rows_, main_, subagentsign);
    if (!row) return std::nullopt;
    SubAgent found;
    found.agencyId = row->rizft;
    found.folder = row->agentpath;
    if (const auto listed = agencyRowByText(rows_, main_, found.agencyId)) {
        found.account = listed->genaccno;
        found.name = listed->Agency;
    }
    return found;
}

// The agent id is always replaced. The account and name are replaced only when found, else the
// plan keeps its own. Every call appends one copy entry of folder and sign, so two calls add two.
void applySubAgent(core::PostingPlan& plan, const SubAgent& found, std::string_view sign) {
    plan.AirAgentID = found.agencyId;
    if (found.account) plan.AirAgentAccno = *found.account;
    if (found.name) plan.AirAgentName = *found.name;
    plan.copies.push_back({found.folder, std::string(sign)});
}

void AgencyLookups::IS_Subagent(std::string_view subagentsign, core::PostingPlan& plan) {
    if (const auto found = findSubAgent(subagentsign)) applySubAgent(plan, *found, subagentsign);
}

// Both lookups use the second connection. An operators row wins over a login row for the same
// sign.
int AgencyLookups::Get_OfficeID(std::string_view UserSign) {
    db::Query operators(second_, "Select officeid from operators where usersign= :usersign");
    operators.setText("usersign", UserSign);
    if (const auto row = operators.open()) return row->integer("officeid");
    db::Query login(second_, "Select officeid from login where usersign= :usersign");
    login.setText("usersign", UserSign);
    const auto row = login.open();
    return row ? row->integer("officeid") : 0;
}

// The id must convert to a whole number before the lookup. An unknown agency yields an empty name
// and no account.
AgencyName AgencyLookups::agencyName(std::string_view AgentID) {
    const int id = air::wholeNumberOf(AgentID, "AirAgentID");
    const auto& agency = agencyRow(rows_, main_, id);
    if (!agency) return {};
    return {agency->Agency, agency->genaccno};
}

void AgencyLookups::Get_AgencyName(std::string_view AgentID, core::PostingPlan& plan) {
    const AgencyName agency = agencyName(AgentID);
    plan.AirAgentName = agency.name;
    if (agency.account) plan.AirAgentGenAccNo = *agency.account;
}

}  // namespace varnok::posting
