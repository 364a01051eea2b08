// Internal to src/posting: values and conversions the posting branches share.
#pragma once

#include <string>
#include <string_view>

#include "air/extraction.hpp"
#include "posting/posting.hpp"
#include "text/dates.hpp"

namespace varnok::posting {

// The percentages and amounts of a posting, from the ticket's figures.
struct Posting::Amounts {
    long double F = 0, G = 0, W = 0, A = 0, O = 0;
    long double NWFee = 0, EXFee = 0;
};

// What a refund's rows are computed from.
struct Posting::RefundFigures {
    Amounts a;
    long double Fr = 0, Cx = 0, Tr = 0, commission = 0;  // fare refunded, cancellation fee, taxes refunded
    int carrier = 0;
    bool toRefundAgency = false;  // the company books refunds to its own refund agency
    std::string refundAgentId;    // the agency that owns the ticket's account
};

// A ticket turned away or booked without commission shows none.
inline void zeroCommissionTexts(core::PostingPlan& plan) {
    plan.AirAgentComm = air::Rate::of(0, "0");
    plan.AirOfficeComm = air::Rate::of(0, "0");
}

// A figure's value, converted when it was cut or worked out; `field` names it if it is none.
inline long double valueOf(const air::Amount& amount, const char* field) { return amount.get(field).value(); }
inline long double valueOf(const air::Rate& rate, const char* field) { return rate.get(field); }
inline int wholeOf(std::string_view value, const char* field) { return air::wholeNumberOf(value, field); }
// "USD" when the booking's currency was read, else the books' currency.
std::string ticketCurrency(const air::ParsedTicket& t, const air::Books& books);
// An agency's account, and the agency that holds an account, as numbers. Empty is data missing
// from the books, told in their words: which agency is not there (or has no account), or which
// account no agency has; the operator can add it and read the file again.
int agencyAccount(std::string_view account, std::string_view agencyId, const char* field);
int agencyHolding(std::string_view agencyId, std::string_view account, const char* field);

// Carriers 77 and 176 pay no commission on a route that touches none of the local airports.
bool commissionOffHome(const std::array<std::string, air::kRoutePoints>& route, int carrier,
                       const std::vector<std::string>& homeAirports);

}  // namespace varnok::posting
