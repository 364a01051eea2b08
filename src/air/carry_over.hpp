// What carries over from one read to the next, kept by the reader and passed into each read.
#pragma once

#include <optional>
#include <string>

#include "air/parsed_ticket.hpp"

namespace varnok::air {

// What survives from one read to the next. Every other value of a ticket comes from its own
// record; these the rules take from whichever earlier read set them last.
struct CarryOver {
    // A refund without a "C-" line, or a void without line 6, is booked to the operator sign
    // (and so the office) the last refund or void named.
    std::string Airusersign;
    // A refund without a "D-" line is dated from the last refund date read, and takes its year.
    std::string AirRefundDate, AirRefundYear;
    // A new ticket of an agency without an account of its own is booked to the account the
    // last agency name lookup (or an inactive agency's posting) gave.
    std::string AirAgentGenAccNo;
    // The folder of the last sub-agent a read found (empty when it had none), which the window's
    // Agent Path shows in place of the company's own once there is one.
    std::optional<std::string> agentFolder;

    // The one update point: the ticket in hand as the read left it, and the account its
    // posting plan left.
    void keep(const ParsedTicket& inHand, const std::string& agentGenAccNo) {
        Airusersign = inHand.Airusersign;
        AirRefundDate = inHand.AirRefundDate;
        AirRefundYear = inHand.AirRefundYear;
        AirAgentGenAccNo = agentGenAccNo;
    }
};

}  // namespace varnok::air
