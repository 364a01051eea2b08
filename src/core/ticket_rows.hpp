// The agency, airline and special-agreement rows the ticket being read was looked up in. The
// hand-over, the commission and the posting each need a few columns of the same rows; keeping
// what was read lets each row be read once per ticket. Nothing in this program writes these
// tables, so a later lookup of the same ticket sees what a second read would have returned.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace varnok::core {

struct AgencyRow {
    std::string Agency;
    std::string genaccno;
    bool NoComm = false;
    bool Comp_Status = false;
};

struct VendorRow {
    std::string glaccno;
    double officecomm = 0;
    double agentcomm = 0;
    double domcomm = 0;
    double domagentcomm = 0;
};

// The agency's special rates with an airline (spcomm).
struct SpecialRow {
    double agencycomm = 0;
    double agencydomcom = 0;
};

// A sub-agent's sign (subagent).
struct SubagentRow {
    std::string rizft;      // its agency
    std::string agentpath;  // its folder
};

struct TicketRows {
    std::map<int, std::optional<AgencyRow>> agencies;                   // by agencyid; empty when not listed
    std::map<int, std::optional<VendorRow>> vendors;                    // by code; empty when not listed
    std::map<std::pair<int, int>, std::optional<SpecialRow>> specials;  // by airlineid and agencyid
    std::map<std::string, std::optional<SubagentRow>> subagents;        // by the sign as written

    // A new ticket starts here: the rows are read again when it first needs them.
    void forget() {
        agencies.clear();
        vendors.clear();
        specials.clear();
        subagents.clear();
    }
};

}  // namespace varnok::core
