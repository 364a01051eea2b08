// The two reset lists of the parsed ticket.
#include "air/parsed_ticket.hpp"

namespace varnok::air {

// Clears the values each ticket of a record reads afresh: agent, status words, issue type,
// passenger age and the domestic/international mark. The three fees go to 0, and the fixed
// commission to "0", its written form for none.
void ParsedTicket::resetForRead() {
    for (auto* f : {&AirAgentID, &AirTktStatus, &AirTktStatus1, &AirTktStatus2, &AirTktStatus3, &AirIssueType,
                    &AirPaxAge, &AirDomesticorInter}) {
        f->clear();
    }
    GenFeeNW = GenFeeRF = GenFeeEX = 0;
    // Assigned as a whole string: GCC 12 warns wrongly (-Wrestrict) about a short literal here.
    AirFMFixAmount = std::string(1, '0');
}

// Clears what the next file sets again, amounts and commission included; the route arrays, ticket
// number and passenger name are not touched here.
void ParsedTicket::resetForFile() {
    for (auto* f : {&AirFMComm,       &AirtktPorElectronic,
                    &AirPNR,          &AirtktcountInFile,
                    &Aircarriercod,   &AirPNRIssue,
                    &AirPNRIssueSign, &AirIssueDate,
                    &AirIssueType,    &AirEventMonth,
                    &AirEventDate,    &AirFlightNo,
                    &AirtktClass,     &AirFlightDate,
                    &AirPaxAge,       &AirTktStatus,
                    &AirTktStatus1,   &AirTktStatus2,
                    &AirTktStatus3,   &Airxt,
                    &AirTOTAX,        &AirFare,
                    &AirGrandTOT,     &AirCP,
                    &AirWV,           &AirLY,
                    &AirYQ,           &AirYR}) {
        f->clear();
    }
}

void TicketSlots::clear() { *this = TicketSlots{}; }

}  // namespace varnok::air
