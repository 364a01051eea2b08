// The agency and airline rows the ticket being read was looked up in. The hand-over, the
// commission and the posting each need a few columns of the same two rows; keeping what was
// read lets each row be read once per ticket. Nothing in this program writes either table, so
// a later lookup of the same ticket sees what a second read would have returned.
#pragma once

#include <map>
#include <optional>
#include <string>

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

struct TicketRows {
    std::map<int, std::optional<AgencyRow>> agencies;  // by agencyid; empty when not listed
    std::map<int, std::optional<VendorRow>> vendors;   // by code; empty when not listed

    // A new ticket starts here: the rows are read again when it first needs them.
    void forget() {
        agencies.clear();
        vendors.clear();
    }
};

}  // namespace varnok::core
