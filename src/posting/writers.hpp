// The rows the postings write, one struct and one writer per table, each value next to its
// column's name. Optional columns are written only where a branch has them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "air/parsed_ticket.hpp"
#include "db/connection.hpp"
#include "text/dates.hpp"

namespace varnok::posting {

// A row of the sales book.
struct ForeigntransRow {
    int tr = 0;
    text::Date xdate, xfrom, xto;
    int vendglaccno = 0, clientglaccno = 0;
    std::string srvscode = "1";
    std::string docno, status, paxage, Paxname, remarks, xcurr;
    double xrate = 1;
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
    int isair = 1;
    std::optional<std::string> salecurr;  // the books' currency
    std::optional<double> saleaddamount = 0.0;
    int officeid = 0;
    std::optional<double> fmcomm = 0.0;
    std::optional<std::int64_t> seqsn = 0;
    std::optional<std::string> exchangetkt;
};
// Returns the row's sn.
int writeForeigntrans(db::Connection& c, const ForeigntransRow& r);

// A ticket's taxes.
struct ForetaxRow {
    int usn = 0;
    std::string airlineid, docno, Status;
    double wv = 0, yr = 0, yq = 0, libya = 0, xt = 0;
    std::optional<double> cp, penalty;
    double fare = 0;
    int seqsn = 0;
};
void writeForetax(db::Connection& c, const ForetaxRow& r);

// A ticket's route cells and flight.
struct ForedetailsRow {
    int usn = 0;
    std::string airlineid, docno, Status;
    std::array<std::string, air::kRoutePoints> r{};
    int tktype = 0;
    std::string tktclass, flightno;
    int papertkt = 0;
    int seqsn = 0;
};
void writeForedetails(db::Connection& c, const ForedetailsRow& r);

// A line of the airline's statement.
struct VendorstatmentRow {
    int vendorid = 0, Agentid = 0, airlineid = 0;
    int srvstype = 1;
    text::Date XDate;
    std::string Docno;
    int invoiceno = 0;
    std::string status;
    double Debit = 0, Credit = 0, Balance = 0;
    std::string Description, xcurr;
    double xrate = 1, amount = 0;
    int usn = 0, officeid = 0, seqsn = 0;
};
void writeVendorstatment(db::Connection& c, const VendorstatmentRow& r);

// A line of the customer's (agency's) statement.
struct AgentmoveRow {
    int agentid = 0;
    std::string GenAccno;
    text::Date XDate;
    std::string Docno, Orderno;
    double PrcComm = 0, MonyComm = 0, Debit = 0, Credit = 0, Balance = 0;
    std::string Remarks;
    int OpID = 0, GenCompID = 0, GenOfficeID = 0;
    std::string Status, Paxage;
    double fare = 0, grandtot = 0;
    std::string paxname, routex, airlineid, tr;
    int usn = 0, seqsn = 0;
    std::optional<std::string> xcurr, exchangetkt, oldagentid;
    std::optional<double> exchangeamount, extracomm, penalty;
    std::optional<std::int64_t> RFstatus, Srvcode;
};
void writeAgentmove(db::Connection& c, const AgentmoveRow& r);

// A void's updates of what the sale wrote: the sales row and the airline's statement.
// `alsoSaleAddAmount` zeroes saleaddamount as well (the full posting does, the foreign one not).
// Returns the number of sales rows changed.
std::uint64_t voidSale(db::Connection& c, std::string_view carrier, std::string_view docno,
                       std::string_view vendorAccount, bool alsoSaleAddAmount);
// `status` limits the lines to that status; `zeroDebit` zeroes their debit too.
void voidVendorLines(db::Connection& c, int vendorAccount, std::string_view docno,
                     const std::optional<std::string>& status, bool zeroDebit);

}  // namespace varnok::posting
