// Internal to src/posting: values and conversions the posting branches share.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "air/extraction.hpp"
#include "posting/posting.hpp"
#include "text/dates.hpp"

namespace varnok::posting {

// The percentages and amounts of a posting, converted from the ticket's texts.
struct Posting::Amounts {
    long double F = 0, G = 0, W = 0, A = 0, O = 0;
    long double NWFee = 0, EXFee = 0;
};

// The values of a foreigntrans row, in column order.
struct Posting::ForeigntransRow {
    int tr = 0;
    text::Date xdate, xfrom, xto;
    int vendglaccno = 0, clientglaccno = 0;
    std::string docno, status, paxage, Paxname, remarks, xcurr;
    double fcrvendprice = 0;
    int fcvendctype = 0;
    double fcvendcvalue = 0, fcvendcamount = 0;
    int fccompctype = 0;
    double fccompcvalue = 0, fccompcamount = 0;
    int fcagentdtype = 0;
    double fcagentdvalue = 0, fcagentdamount = 0, lccompcamount = 0, lcagentdamount = 0, clientdue = 0;
    std::string description, usersign, refno;
    double vendtax = 0, vdiscount = 0;
    int vdiscountype = 1;
    double vdisvalue = 0;
    std::string carrier;
    double saleaddamount = 0;
    int officeid = 0;
    double fmcomm = 0;
    int seqsn = 0;
    bool withExchange = false;
    std::string exchangetkt;
};

// The values of a vendorstatment line.
struct Posting::VendorLine {
    int vendorid = 0, Agentid = 0, airlineid = 0;
    text::Date XDate;
    std::string Docno, status, Description, xcurr;
    double Debit = 0, Credit = 0, amount = 0;
    int usn = 0, officeid = 0, seqsn = 0;
};

inline long double amountOf(std::string_view value, const char* field) { return air::amountOf(value, field); }
inline int wholeOf(std::string_view value, const char* field) { return air::wholeNumberOf(value, field); }
text::Date dateOf(std::string_view value, const char* field);
// The airline code as a number written back as text: "077" becomes "77".
std::string airlineText(std::string_view carrier);
// "USD" when the booking's currency was read, else "LYD".
std::string ticketCurrency(const air::ParsedTicket& t);

inline constexpr const char* kLocalCurrency = "LYD";

// Runs `work` in one transaction on `connection`, then gives the operator the messages it
// left in `pending`: no dialog waits for the operator while the posting's rows are locked.
void postInOneTransaction(db::Connection& connection, std::vector<std::string>& pending, core::OperatorChannel& channel,
                          const std::function<void()>& work);

// Carriers 77 and 176 pay no commission on a route that touches none of the local airports.
bool commissionOffLibya(const std::array<std::string, air::kRoutePoints>& route, int carrier);

}  // namespace varnok::posting
