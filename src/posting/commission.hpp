// The agent's and the office's commission of one ticket, from the airline's rates, special
// agreements and the file's own commission line.
#pragma once

#include "core/reader_state.hpp"
#include "db/connection.hpp"

namespace varnok::posting {

class Commission {
public:
    Commission(core::ReaderState& state, db::Connection& connection) : state_(state), connection_(connection) {}

    void Commission_Calc(int airlineid, int AgentID);
    // The agency's special rates with the airline (agencycomm, agencydomcom); 0 without one.
    struct SpecialRates {
        double international = 0;
        double domestic = 0;
    };
    SpecialRates Get_specialComm(int AgentID, int airlineid);
    bool Get_NoComm(int AgentID);

private:
    core::ReaderState& state_;
    db::Connection& connection_;
};

}  // namespace varnok::posting
