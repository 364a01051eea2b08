// The agent's and the office's commission of one ticket, from the airline's rates, special
// agreements and the file's own commission line.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "air/money.hpp"
#include "core/reader_state.hpp"
#include "core/ticket_rows.hpp"
#include "db/connection.hpp"

namespace varnok::posting {

// What Commission_Calc computes for a ticket: the rates and the commission texts.
struct CommissionFigures {
    double XXZZComm = 0, XXZZOfficecomm = 0, XXZZAgentcomm = 0, XXZZDomestic = 0, XXZZDomAgentComm = 0,
           XXZZSpecialcomm = 0, XXZZSpecialdomcomm = 0;
    air::Rate AirAgentComm, AirOfficeComm, AirDomesticcomm;
    std::optional<air::Amount> AirGrandTotalWOComm;  // none when the total or fare is no amount
    std::optional<air::Rate> AirFMComm;              // a refund without a commission line gets one
    std::exception_ptr failure;                      // raised by applyCommission, after the rest
};

// The one place where the commission figures enter the plan; rethrows the figures' failure.
void applyCommission(core::PostingPlan& plan, const CommissionFigures& f);

class Commission {
public:
    Commission(const core::ReaderState& state, core::TicketRows& rows, db::Connection& connection)
        : state_(state), rows_(rows), connection_(connection) {}

    // The commission of the ticket `t` would carry, from the airline's rates, the agency's
    // special rates and the file's own commission line. Writes nothing.
    CommissionFigures compute(int airlineid, int AgentID, const air::ParsedTicket& t);
    // Commission_Calc: the commission of the ticket for its airline and the plan's agency,
    // computed, then written into the plan. The rates are zeroed first, as they always were:
    // a failed calculation leaves them so.
    void Commission_Calc(const air::ParsedTicket& t, core::PostingPlan& plan);
    // The agency's special rates with the airline (agencycomm, agencydomcom); 0 without one.
    struct SpecialRates {
        double international = 0;
        double domestic = 0;
    };
    SpecialRates Get_specialComm(int AgentID, int airlineid);
    bool Get_NoComm(int AgentID);

private:
    const core::ReaderState& state_;
    core::TicketRows& rows_;
    db::Connection& connection_;
};

}  // namespace varnok::posting
