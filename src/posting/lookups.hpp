// Agency and operator lookups: a user sign to its sub-agency and office, an agency id to its
// name and account.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/reader_state.hpp"
#include "db/connection.hpp"
#include "posting/agent_copies.hpp"

namespace varnok::posting {

// What a sub-agent's sign found: its agency (and that agency's account and name when the
// agency is listed) and the sub-agent's folder.
struct SubAgent {
    std::string agencyId;
    std::optional<std::string> account, name;
    std::string folder;
};

// An agency's name and account; the account only when the agency is listed.
struct AgencyName {
    std::string name;
    std::optional<std::string> account;
};

class AgencyLookups {
public:
    AgencyLookups(core::ReaderState& state, db::Connection& main, db::Connection& second)
        : state_(state), main_(main), second_(second) {}

    // The sub-agent of a sign, if it is one; the AIR file is copied into its folder.
    std::optional<SubAgent> findSubAgent(std::string_view subagentsign);
    // IS_Subagent: findSubAgent, written into the plan (and the agent folder setting) by
    // applySubAgent.
    void IS_Subagent(std::string_view subagentsign, core::PostingPlan& plan);
    // The office of the operator: operators first, then login; 0 when in neither.
    int Get_OfficeID(std::string_view UserSign);
    // The agency's name (empty when unknown) and its account.
    AgencyName agencyName(std::string_view AgentID);
    // Get_AgencyName: the plan's agency name, and its account when the agency is found (else
    // the plan keeps the account it had).
    void Get_AgencyName(std::string_view AgentID, core::PostingPlan& plan);

    // A manual read copies the file the operator chose (its full path), not the automatic
    // reader's last one.
    void setChosenFile(std::optional<std::string> file) { chosenFile_ = std::move(file); }
    // Where copies that fail are kept to be tried again; without one, a failure is only logged.
    void setCopies(AgentCopies* copies) { copies_ = copies; }

private:
    std::optional<std::string> chosenFile_;
    AgentCopies* copies_ = nullptr;
    core::ReaderState& state_;
    db::Connection& main_;
    db::Connection& second_;
};

// The one place where a sub-agent's findings enter the plan and the settings.
void applySubAgent(core::PostingPlan& plan, core::CompanySettings& settings, const SubAgent& found);

}  // namespace varnok::posting
