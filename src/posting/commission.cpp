// Commission_Calc and its three lookups.
#include "posting/commission.hpp"

#include "air/extraction.hpp"
#include "db/query.hpp"
#include "posting/ticket_rows.hpp"

namespace varnok::posting {

// Looks the agency's special agreement with this airline up through specialRow. Without a row,
// both rates come back as 0, the SpecialRates defaults, so the airline's own rates stand.
Commission::SpecialRates Commission::Get_specialComm(int AgentID, int airlineid) {
    const auto& special = specialRow(rows_, connection_, airlineid, AgentID);
    return special ? SpecialRates{special->agencycomm, special->agencydomcom} : SpecialRates{};
}

// An agency that is not found reads as not flagged, so its commission is kept.
bool Commission::Get_NoComm(int AgentID) {
    const auto& agency = agencyRow(rows_, connection_, AgentID);
    return agency ? agency->NoComm : false;
}

// Works through the rates in a fixed order, where each step may overwrite the one before. The
// order is airline rates, special rates, the fixed-amount zeroing, the special override, the
// infant rule, the no-commission agency, and the domestic swap. After that come the amounts and
// the EX/RF overrides. Moving a step changes which rate wins.
CommissionFigures Commission::compute(int airlineid, int AgentID, const air::ParsedTicket& t) {
    CommissionFigures f;
    lookUpTicket(rows_, connection_, airlineid, AgentID);
    // A missing airline reads as zero rates.
    const core::VendorRow rates = vendorRow(rows_, connection_, airlineid).value_or(core::VendorRow{});
    const double officecomm = rates.officecomm;
    const double agentcomm = rates.agentcomm;
    const double domcomm = rates.domcomm;
    const double domagentcomm = rates.domagentcomm;
    f.XXZZComm = officecomm;
    f.XXZZOfficecomm = officecomm;
    f.XXZZAgentcomm = agentcomm;
    f.XXZZDomestic = domcomm;
    f.XXZZDomAgentComm = domagentcomm;

    // Both special rates are kept in the figures even when zero. Only a non-zero international one
    // replaces the agent rate below.
    const SpecialRates special = Get_specialComm(AgentID, airlineid);
    f.XXZZSpecialcomm = special.international;
    f.XXZZSpecialdomcomm = special.domestic;

    // A file with a fixed commission amount (AirFMFixAmount not written as "0") takes no
    // percentages, so these rates are zeroed. XXZZDomAgentComm is left as it was, and XXZZDomestic
    // is restored further down.
    if (t.AirFMFixAmount.written() != "0") {
        f.XXZZComm = f.XXZZSpecialcomm = f.XXZZOfficecomm = f.XXZZAgentcomm = f.XXZZDomestic = f.XXZZSpecialdomcomm = 0;
    }
    // A special international rate replaces the airline's agent rate. For example, airline agent 5
    // with special 6 gives the agent 6.
    if (f.XXZZSpecialcomm != 0) f.XXZZAgentcomm = f.XXZZSpecialcomm;
    // An infant gives the agent nothing and the office the whole rate. Otherwise the office keeps
    // what the agent does not. For example, total 9 with agent 6 leaves the office 3.
    if (t.AirPaxAge == "INF") {
        f.XXZZOfficecomm = f.XXZZComm;
        f.XXZZAgentcomm = 0;
        f.XXZZDomAgentComm = 0;
    } else {
        f.XXZZOfficecomm = f.XXZZComm - f.XXZZAgentcomm;
    }
    // XXZZDomestic returns to the airline's domestic rate, even after the fixed-amount zeroing
    // above.
    f.XXZZDomestic = domcomm;
    // A no-commission agency gets no agent share, international or domestic. The office takes the
    // whole rate.
    if (Get_NoComm(AgentID)) {
        f.XXZZAgentcomm = 0;
        f.XXZZOfficecomm = f.XXZZComm;
        f.XXZZDomAgentComm = 0;
        f.XXZZSpecialdomcomm = 0;
    }

    // A ticket is domestic when its domestic-or-international field equals the books' home
    // country.
    const bool domestic = t.AirDomesticorInter == state_.books.homeCountry;
    f.AirAgentComm = air::generalRate(f.XXZZAgentcomm);
    // Domestic tickets take the office rate from the airline's domestic rate and the agent rate
    // from the domestic agent rate. XXZZAgentcomm is overwritten too, so the amount below uses the
    // domestic agent share.
    if (!domestic) {
        f.AirOfficeComm = air::generalRate(f.XXZZOfficecomm);
    } else {
        f.AirOfficeComm = air::generalRate(f.XXZZDomestic);
        f.XXZZAgentcomm = f.XXZZDomAgentComm;
        f.AirAgentComm = air::generalRate(f.XXZZDomAgentComm);
    }
    f.AirDomesticcomm = air::generalRate(f.XXZZDomestic);

    long double total = 0, fare = 0;
    // If either amount fails to convert, the error is stored and the figures are returned with
    // AirGrandTotalWOComm unset. applyCommission raises it only after the rates are in the plan.
    try {
        total = t.AirGrandTOT.get("AirGrandTOT").value();
        fare = t.AirFare.get("AirFare").value();
    } catch (const std::exception&) {
        // The percentages stand, the amount without commission stays as it was; then the error.
        f.failure = std::current_exception();
        return f;
    }
    // The grand total less the agent's share of the fare. For example, total 1100, fare 1000 and
    // agent 5 give 1050.
    f.AirGrandTotalWOComm = air::fixedAmount(total - fare * static_cast<long double>(f.XXZZAgentcomm) / 100);

    // An exchange pays the office the domestic or full rate and the agent "0". It keeps the whole
    // grand total as the amount without commission.
    if (t.AirTktStatus == "EX") {
        f.AirOfficeComm = air::generalRate(domestic ? f.XXZZDomestic : f.XXZZComm);
        f.AirAgentComm = air::Rate::of(0, "0");
        f.AirGrandTotalWOComm = air::fixedAmount(total);
    }
    // A refund pays the office "0". The file's own FM commission becomes the agent's rate. Without
    // one, AirFMComm is set to the agent plus office rates, for example 6 + 3 = 9.
    if (t.AirTktStatus == "RF") {
        f.AirOfficeComm = "0";
        if (!t.AirFMComm.empty()) {
            f.AirAgentComm = t.AirFMComm;
        } else {
            f.AirFMComm = air::generalRate(static_cast<long double>(f.XXZZAgentcomm) + f.XXZZOfficecomm);
        }
    }
    return f;
}

// Copies every rate and text into the plan. The two optional texts are copied only when set;
// otherwise the plan keeps the ones it had. The failure is rethrown last, so the rates are already
// written when the error surfaces.
void applyCommission(core::PostingPlan& plan, const CommissionFigures& f) {
    plan.XXZZComm = f.XXZZComm;
    plan.XXZZOfficecomm = f.XXZZOfficecomm;
    plan.XXZZAgentcomm = f.XXZZAgentcomm;
    plan.XXZZDomestic = f.XXZZDomestic;
    plan.XXZZDomAgentComm = f.XXZZDomAgentComm;
    plan.XXZZSpecialcomm = f.XXZZSpecialcomm;
    plan.XXZZSpecialdomcomm = f.XXZZSpecialdomcomm;
    plan.AirAgentComm = f.AirAgentComm;
    plan.AirOfficeComm = f.AirOfficeComm;
    plan.AirDomesticcomm = f.AirDomesticcomm;
    if (f.AirGrandTotalWOComm) plan.AirGrandTotalWOComm = *f.AirGrandTotalWOComm;
    if (f.AirFMComm) plan.AirFMComm = *f.AirFMComm;
    if (f.failure) std::rethrow_exception(f.failure);
}

// The agent id is converted first. A non-numeric AirAgentID therefore throws before any rate is
// zeroed.
void Commission::Commission_Calc(const air::ParsedTicket& t, core::PostingPlan& plan) {
    const int carrier = t.carrier();
    const int agent = air::wholeNumberOf(plan.AirAgentID, "AirAgentID");
    plan.XXZZComm = plan.XXZZOfficecomm = plan.XXZZAgentcomm = plan.XXZZDomestic = plan.XXZZDomAgentComm =
        plan.XXZZSpecialcomm = plan.XXZZSpecialdomcomm = 0;
    applyCommission(plan, compute(carrier, agent, t));
}

}  // namespace varnok::posting
