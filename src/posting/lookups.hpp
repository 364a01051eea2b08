// Agency and operator lookups: a user sign to its sub-agency and office, an agency id to its
// name and account.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/reader_state.hpp"
#include "db/connection.hpp"

namespace varnok::posting {

class AgencyLookups {
public:
    AgencyLookups(core::ReaderState& state, db::Connection& main, db::Connection& second)
        : state_(state), main_(main), second_(second) {}

    // A sub-agent's sign books the ticket to its agency and copies the AIR file into the
    // sub-agent's folder. The text result is always empty, as callers never used it.
    std::string IS_Subagent(std::string_view subagentsign);
    // The office of the operator: operators first, then login; 0 when in neither.
    int Get_OfficeID(std::string_view UserSign);
    // The agency's name (empty when unknown); sets AirAgentGenAccNo when found.
    std::string Get_AgencyName(std::string_view AgentID);

    // A manual read copies the file the operator chose, not the automatic reader's last one.
    void setChosenFile(std::optional<std::filesystem::path> file) { chosenFile_ = std::move(file); }

private:
    std::optional<std::filesystem::path> chosenFile_;
    core::ReaderState& state_;
    db::Connection& main_;
    db::Connection& second_;
};

// Copies source/name into the target folder, overwriting; a failed copy is ignored. True
// when the named file exists in the source folder.
bool Copy_Airfile_To_AgentPath(const std::string& source, const std::string& target, const std::string& name);

}  // namespace varnok::posting
