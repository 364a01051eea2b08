// Sub-agents, operators' offices and agency names.
#include "posting/lookups.hpp"

#include <spdlog/spdlog.h>

#include <filesystem>

#include "air/extraction.hpp"
#include "db/query.hpp"
#include "platform/files.hpp"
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
    std::error_code ec;
    const std::string source =
        chosenFile_ ? platform::textOf(platform::pathOf(*chosenFile_).parent_path()) : state_.settings.GenAirFilePath;
    const std::string name = chosenFile_ ? platform::nameOf(*chosenFile_) : state_.file.Currentfilename;
    if (!found.folder.empty() && std::filesystem::is_directory(platform::pathOf(source), ec) &&
        std::filesystem::is_directory(platform::pathOf(found.folder), ec)) {
        std::string failure;
        Copy_Airfile_To_AgentPath(source, found.folder, name, &failure);
        if (!failure.empty()) {
            spdlog::warn("the copy of {} for sub-agent {} into {} failed: {}", name, subagentsign, found.folder,
                         failure);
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

bool Copy_Airfile_To_AgentPath(const std::string& source, const std::string& target, const std::string& name,
                               std::string* failure) {
    if (name.empty()) return false;
    const auto from = platform::pathOf(source) / platform::pathOf(name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(from, ec)) return false;
    // Neither end follows a symbolic link: a link planted in the agent's folder would have the
    // reader overwrite whatever it points at, with the rights of the service.
    const auto refused = platform::copyWithoutFollowingLinks(
        platform::textOf(from), platform::textOf(platform::pathOf(target) / platform::pathOf(name)));
    if (refused && failure != nullptr) *failure = *refused;
    return true;
}

}  // namespace varnok::posting
