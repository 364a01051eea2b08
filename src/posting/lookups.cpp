// Sub-agents, operators' offices and agency names.
#include "posting/lookups.hpp"

#include <spdlog/spdlog.h>

#include <filesystem>

#include "air/extraction.hpp"
#include "db/query.hpp"
#include "platform/paths.hpp"
#include "posting/ticket_rows.hpp"

namespace varnok::posting {

std::optional<SubAgent> AgencyLookups::findSubAgent(std::string_view subagentsign) {
    const auto& row = subagentRow(state_, main_, subagentsign);
    if (!row) return std::nullopt;
    SubAgent found;
    found.agencyId = row->rizft;
    found.folder = row->agentpath;
    if (const auto listed = agencyRowByText(state_, main_, found.agencyId)) {
        found.account = listed->genaccno;
        found.name = listed->Agency;
    }
    const std::string name = chosenFile_ ? *chosenFile_ : state_.file.Currentfilename;
    if (!found.folder.empty() && !name.empty()) {
        const std::string file =
            chosenFile_ ? *chosenFile_ : state_.settings.GenAirFilePath + state_.file.Currentfilename;
        if (copies_ != nullptr) {
            copies_->copy(file, found.folder, std::string(subagentsign));
        } else {
            AgentCopies(std::filesystem::path{}).copy(file, found.folder, std::string(subagentsign));
        }
    }
    return found;
}

void applySubAgent(core::PostingPlan& plan, core::CompanySettings& settings, const SubAgent& found) {
    plan.AirAgentID = found.agencyId;
    if (found.account) plan.AirAgentAccno = *found.account;
    if (found.name) plan.AirAgentName = *found.name;
    settings.GenAgentFilesPath = found.folder;
}

void AgencyLookups::IS_Subagent(std::string_view subagentsign, core::PostingPlan& plan) {
    if (const auto found = findSubAgent(subagentsign)) applySubAgent(plan, state_.settings, *found);
}

int AgencyLookups::Get_OfficeID(std::string_view UserSign) {
    db::Query operators(second_, "Select officeid from operators where usersign= :x1");
    operators.setText("x1", UserSign);
    if (const auto row = operators.open()) return row->integer("officeid");
    db::Query login(second_, "Select officeid from login where usersign= :x1");
    login.setText("x1", UserSign);
    const auto row = login.open();
    return row ? row->integer("officeid") : 0;
}

AgencyName AgencyLookups::agencyName(std::string_view AgentID) {
    const int id = air::wholeNumberOf(AgentID, "AirAgentID");
    const auto& agency = agencyRow(state_, main_, id);
    if (!agency) return {};
    return {agency->Agency, agency->genaccno};
}

void AgencyLookups::Get_AgencyName(std::string_view AgentID, core::PostingPlan& plan) {
    const AgencyName agency = agencyName(AgentID);
    plan.AirAgentName = agency.name;
    if (agency.account) plan.AirAgentGenAccNo = *agency.account;
}

}  // namespace varnok::posting
