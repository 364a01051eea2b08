// What posting books a ticket with beyond what its record says: the agency and office the
// lookups settle, the sub-agent, the commission, the travel-request number and, for a refund,
// the sale it undoes. It starts from the parsed ticket, which stays as it was read; the
// reader settles it, and posting adjusts it (an infant earns no commission) and leaves it
// behind with the ticket in hand for the operator's hidden post button.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "air/carry_over.hpp"
#include "air/parsed_ticket.hpp"

namespace varnok::core {

struct PostingPlan {
    // The agency the ticket is booked to, and the operator's office.
    std::string AirAgentID, AirAgentName, AirAgentAccno, AirAgentGenAccNo;
    int GenOfficeID = 0;
    std::string GenTr;  // the travel-request number

    // Commission: the file's own line as read (or as the commission completes it), the rates
    // posting books and the agent's due without the commission (none until it is worked out).
    air::Rate AirFMComm;
    air::Amount AirFMFixAmount;
    air::Rate AirAgentComm = "0", AirOfficeComm = "0", AirDomesticcomm = "0";
    air::Amount AirGrandTotalWOComm;
    double XXZZSpecialcomm = 0, XXZZSpecialdomcomm = 0, XXZZAgentcomm = 0, XXZZOfficecomm = 0, XXZZDomestic = 0,
           XXZZDomAgentComm = 0, XXZZComm = 0;

    // A refund's sale: its type and route, from the ticket history or the books.
    std::string AirIssueType, AirtktPorElectronic, AirRouteSE;
    std::array<std::string, air::kRoutePoints> AirR{};

    // The sub-agents settling found, each with its folder (empty for none) and the sign that
    // named it: the reader copies the record into each folder once the ticket is settled.
    struct SubAgentCopy {
        std::string folder, sign;
    };
    std::vector<SubAgentCopy> copies;

    // What posting defaults when the record left it empty.
    std::string AirPaxAge;
    air::Amount Aircanx;

    // The plan of a ticket before anything is settled: the record's own values, and the
    // account an earlier plan left (see CarryOver).
    static PostingPlan startingFrom(const air::ParsedTicket& t, const air::CarryOver& carried) {
        PostingPlan p;
        p.AirAgentID = t.AirAgentID;
        p.AirAgentName = t.AirAgentName;
        p.AirAgentAccno = t.AirAgentAccno;
        p.AirAgentGenAccNo = carried.AirAgentGenAccNo;
        p.AirFMComm = t.AirFMComm;
        p.AirFMFixAmount = t.AirFMFixAmount;
        p.AirIssueType = t.AirIssueType;
        p.AirtktPorElectronic = t.AirtktPorElectronic;
        p.AirRouteSE = t.AirRouteSE;
        p.AirR = t.AirR;
        p.AirPaxAge = t.AirPaxAge;
        p.Aircanx = t.Aircanx;
        return p;
    }
};

}  // namespace varnok::core
