// Agency and operator lookups: a user sign to its sub-agency and office, an agency id to its
// name and account.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/reader_state.hpp"
#include "core/ticket_rows.hpp"
#include "db/connection.hpp"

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
    AgencyLookups(core::TicketRows& rows, db::Connection& main, db::Connection& second)
        : rows_(rows), main_(main), second_(second) {}

    // The sub-agent of a sign, if it is one.
    std::optional<SubAgent> findSubAgent(std::string_view subagentsign);
    // IS_Subagent: findSubAgent, written into the plan by applySubAgent, with the copy of the
    // record it asks for.
    void IS_Subagent(std::string_view subagentsign, core::PostingPlan& plan);
    // The office of the operator: operators first, then login; 0 when in neither.
    int Get_OfficeID(std::string_view UserSign);
    // The agency's name (empty when unknown) and its account.
    AgencyName agencyName(std::string_view AgentID);
    // Get_AgencyName: the plan's agency name, and its account when the agency is found (else
    // the plan keeps the account it had).
    void Get_AgencyName(std::string_view AgentID, core::PostingPlan& plan);

private:
    core::TicketRows& rows_;
    db::Connection& main_;
    db::Connection& second_;
};

// The one place where a sub-agent's findings enter the plan: its agency, and the copy of the
// record into its folder that `sign` asks for.
void applySubAgent(core::PostingPlan& plan, const SubAgent& found, std::string_view sign);

}  // namespace varnok::posting
