// Internal to src/posting: values and conversions the posting branches share.
#pragma once

#include <string>
#include <string_view>

#include "air/extraction.hpp"
#include "posting/posting.hpp"
#include "text/dates.hpp"

namespace varnok::posting {

// The percentages and amounts of a posting, converted from the ticket's texts.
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
    plan.AirAgentComm = "0";
    plan.AirOfficeComm = "0";
}

inline long double amountOf(std::string_view value, const char* field) { return air::amountOf(value, field); }
inline int wholeOf(std::string_view value, const char* field) { return air::wholeNumberOf(value, field); }
text::Date dateOf(std::string_view value, const char* field);
// The airline code as a number written back as text: "077" becomes "77".
std::string airlineText(std::string_view carrier);
// "USD" when the booking's currency was read, else the books' currency.
std::string ticketCurrency(const air::ParsedTicket& t, const air::Books& books);

// Carriers 77 and 176 pay no commission on a route that touches none of the local airports.
bool commissionOffHome(const std::array<std::string, air::kRoutePoints>& route, int carrier,
                       const std::vector<std::string>& homeAirports);

}  // namespace varnok::posting
