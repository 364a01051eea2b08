// Sub-agents, operators' offices and agency names.
#include "posting/lookups.hpp"

#include <filesystem>

#include "air/extraction.hpp"
#include "db/query.hpp"

namespace varnok::posting {

std::string AgencyLookups::IS_Subagent(std::string_view subagentsign) {
    db::Query sub(main_, "Select userid, usersign, rizft, agentpath from subagent where usersign= :x1");
    sub.setText("x1", subagentsign);
    const auto row = sub.open();
    if (!row) return "";
    air::ParsedTicket& t = state_.ticket;
    t.AirAgentID = row->text("rizft");
    db::Query agency(main_, "Select agencyid, Agency, genaccno from agencies where  agencyid= :x2");
    agency.setText("x2", t.AirAgentID);
    if (const auto found = agency.open()) {
        t.AirAgentAccno = found->text("genaccno");
        t.AirAgentName = found->text("Agency");
    }
    auto& settings = state_.settings;
    settings.GenAgentFilesPath = row->text("agentpath");
    std::error_code ec;
    const std::string source = chosenFile_ ? chosenFile_->parent_path().string() : settings.GenAirFilePath;
    const std::string name = chosenFile_ ? chosenFile_->filename().string() : state_.file.Currentfilename;
    if (!settings.GenAgentFilesPath.empty() && std::filesystem::is_directory(source, ec) &&
        std::filesystem::is_directory(settings.GenAgentFilesPath, ec)) {
        Copy_Airfile_To_AgentPath(source, settings.GenAgentFilesPath, name);
    }
    return "";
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

std::string AgencyLookups::Get_AgencyName(std::string_view AgentID) {
    const int id = air::wholeNumberOf(AgentID, "AirAgentID");
    db::Query q(main_, "Select Agency, GenAccNo from agencies  where agencyid= :x2");
    q.setInteger("x2", id);
    const auto row = q.open();
    if (!row) return "";
    state_.ticket.AirAgentGenAccNo = row->text("GenAccNo");
    return row->text("Agency");
}

bool Copy_Airfile_To_AgentPath(const std::string& source, const std::string& target, const std::string& name) {
    namespace fs = std::filesystem;
    if (name.empty()) return false;
    const fs::path from = fs::path(source) / name;
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) return false;
    fs::copy_file(from, fs::path(target) / name, fs::copy_options::overwrite_existing, ec);
    return true;
}

}  // namespace varnok::posting
