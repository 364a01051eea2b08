// Commission_Calc and its three lookups.
#include "posting/commission.hpp"

#include "air/extraction.hpp"
#include "db/query.hpp"
#include "text/numbers.hpp"

namespace varnok::posting {

Commission::SpecialRates Commission::Get_specialComm(int AgentID, int airlineid) {
    // Both special rates of the agreement in one read.
    db::Query q(connection_, "Select agencycomm, agencydomcom from spcomm where airlineid= :x1 and agencyid= :x2");
    q.setInteger("x1", airlineid);
    q.setInteger("x2", AgentID);
    const auto row = q.open();
    return row ? SpecialRates{row->real("agencycomm"), row->real("agencydomcom")} : SpecialRates{};
}

bool Commission::Get_NoComm(int AgentID) {
    db::Query q(connection_, "Select NoComm from agencies where agencyid= :x2");
    q.setInteger("x2", AgentID);
    const auto row = q.open();
    return row ? row->boolean("NoComm") : false;
}

void Commission::Commission_Calc(int airlineid, int AgentID) {
    air::ParsedTicket& t = state_.ticket;
    t.XXZZComm = t.XXZZOfficecomm = t.XXZZAgentcomm = t.XXZZDomestic = t.XXZZDomAgentComm = t.XXZZSpecialcomm =
        t.XXZZSpecialdomcomm = 0;

    db::Query vendor(connection_,
                     {"Select officecomm, agentcomm, domcomm, domagentcomm ", "From vendors", "where code= :x0"});
    vendor.setInteger("x0", airlineid);
    const auto rates = vendor.open();
    // A missing airline reads as zero rates.
    const double officecomm = rates ? rates->real("officecomm") : 0;
    const double agentcomm = rates ? rates->real("agentcomm") : 0;
    const double domcomm = rates ? rates->real("domcomm") : 0;
    const double domagentcomm = rates ? rates->real("domagentcomm") : 0;
    t.XXZZComm = officecomm;
    t.XXZZOfficecomm = officecomm;
    t.XXZZAgentcomm = agentcomm;
    t.XXZZDomestic = domcomm;
    t.XXZZDomAgentComm = domagentcomm;

    const SpecialRates special = Get_specialComm(AgentID, airlineid);
    t.XXZZSpecialcomm = special.international;
    t.XXZZSpecialdomcomm = special.domestic;

    if (t.AirFMFixAmount != "0") {
        t.XXZZComm = t.XXZZSpecialcomm = t.XXZZOfficecomm = t.XXZZAgentcomm = t.XXZZDomestic = t.XXZZSpecialdomcomm = 0;
    }
    if (t.XXZZSpecialcomm != 0) t.XXZZAgentcomm = t.XXZZSpecialcomm;
    if (t.AirPaxAge == "INF") {
        t.XXZZOfficecomm = t.XXZZComm;
        t.XXZZAgentcomm = 0;
        t.XXZZDomAgentComm = 0;
    } else {
        t.XXZZOfficecomm = t.XXZZComm - t.XXZZAgentcomm;
    }
    t.XXZZDomestic = domcomm;
    if (Get_NoComm(AgentID)) {
        t.XXZZAgentcomm = 0;
        t.XXZZOfficecomm = t.XXZZComm;
        t.XXZZDomAgentComm = 0;
        t.XXZZSpecialdomcomm = 0;
    }

    const bool domestic = t.AirDomesticorInter == "LY";
    t.AirAgentComm = text::formatGeneral(t.XXZZAgentcomm);
    if (!domestic) {
        t.AirOfficeComm = text::formatGeneral(t.XXZZOfficecomm);
    } else {
        t.AirOfficeComm = text::formatGeneral(t.XXZZDomestic);
        t.XXZZAgentcomm = t.XXZZDomAgentComm;
        t.AirAgentComm = text::formatGeneral(t.XXZZDomAgentComm);
    }
    t.AirDomesticcomm = text::formatGeneral(t.XXZZDomestic);

    const long double total = air::amountOf(t.AirGrandTOT, "AirGrandTOT");
    const long double fare = air::amountOf(t.AirFare, "AirFare");
    t.AirGrandTotalWOComm = text::formatAmount(total - fare * static_cast<long double>(t.XXZZAgentcomm) / 100);

    if (t.AirTktStatus == "EX") {
        t.AirOfficeComm = text::formatGeneral(domestic ? t.XXZZDomestic : t.XXZZComm);
        t.AirAgentComm = "0";
        t.AirGrandTotalWOComm = text::formatAmount(total);
    }
    if (t.AirTktStatus == "RF") {
        t.AirOfficeComm = "0";
        if (!t.AirFMComm.empty()) {
            t.AirAgentComm = t.AirFMComm;
        } else {
            t.AirFMComm = text::formatGeneral(static_cast<long double>(t.XXZZAgentcomm) + t.XXZZOfficecomm);
        }
    }
}

}  // namespace varnok::posting
