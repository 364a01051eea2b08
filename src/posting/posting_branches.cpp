// The new-ticket, exchange and refund branches of a posting.
#include <cmath>

#include "db/query.hpp"
#include "posting/posting_internal.hpp"
#include "text/numbers.hpp"

namespace varnok::posting {
namespace {

// The row of this ticket with this status, if posting wrote one before.
std::optional<db::Row> findDocument(db::Connection& c, std::string_view sql, const air::ParsedTicket& t,
                                    std::string_view status) {
    db::Query q(c, sql);
    q.setText("X1", t.Airtktno);
    q.setText("x2", status);
    q.setText("X3", t.Aircarriercod);
    return q.open();
}

}  // namespace

Posting::ForeigntransRow Posting::saleRow(const Amounts& a) const {
    const air::ParsedTicket& t = state_.ticket;
    const core::PostingValues& p = state_.posting;
    ForeigntransRow r;
    r.tr = wholeOf(t.GenTr, "GenTr");
    r.xdate = dateOf(t.AirIssueDate, "AirIssueDate");
    r.vendglaccno = wholeOf(p.VendorGLAccno, "VendorGLAccno");
    r.clientglaccno = wholeOf(p.ClientGLAccNo, "ClientGLAccNo");
    r.docno = t.Airtktno;
    r.status = t.AirTktStatus;
    r.paxage = t.AirPaxAge;
    r.Paxname = t.AirPaxName;
    r.xfrom = dateOf(t.AirFlightDate, "AirFlightDate");
    r.xto = r.xfrom.addDays(364);
    r.remarks = t.AirRemarks;
    r.xcurr = ticketCurrency(t);
    r.fcrvendprice = static_cast<double>(a.F);
    r.fccompcvalue = r.fccompcamount = static_cast<double>(a.NWFee + a.EXFee);
    r.fcagentdtype = 1;
    r.fcagentdvalue = static_cast<double>(a.A);
    r.fcagentdamount = static_cast<double>(a.A * a.F / 100);
    r.clientdue = static_cast<double>(a.W + a.NWFee);
    r.description = p.RouteText;
    r.usersign = t.AirPNRIssueSign;
    r.refno = t.AirPNR;
    r.vendtax = static_cast<double>(amountOf(t.AirTOTAX, "AirTOTAX"));
    r.vdiscount = static_cast<double>(a.A + a.O);
    r.vdisvalue = static_cast<double>(a.F * (a.A + a.O) / 100);
    r.carrier = t.Aircarriercod;
    r.officeid = t.GenOfficeID;
    r.fmcomm = static_cast<double>(amountOf(t.AirFMComm, "AirFMComm"));
    r.seqsn = p.SeqSn;
    return r;
}

Posting::VendorLine Posting::saleVendorLine(const Amounts& a, const ForeigntransRow& r, int usn,
                                            const char* status) const {
    const air::ParsedTicket& t = state_.ticket;
    const double credit = static_cast<double>(a.G - a.F * (a.A + a.O) / 100);
    VendorLine v;
    v.vendorid = r.vendglaccno;
    v.Agentid = r.clientglaccno;
    v.airlineid = wholeOf(t.Aircarriercod, "Aircarriercod");
    v.XDate = r.xdate;
    v.Docno = t.Airtktno;
    v.status = status;
    v.Credit = credit;
    v.amount = credit;
    v.Description = t.AirPaxName + " / " + t.GenTr;
    v.xcurr = r.xcurr;
    v.usn = usn;
    v.officeid = t.GenOfficeID;
    v.seqsn = state_.posting.SeqSn;
    return v;
}

CashierLine Posting::saleCashierLine(const ForeigntransRow& r, int usn, const char* docstatus) const {
    const air::ParsedTicket& t = state_.ticket;
    const core::PostingValues& p = state_.posting;
    CashierLine cash;
    cash.xdate = r.xdate;
    cash.custid = wholeOf(t.AirAgentID, "AirAgentID");
    cash.airlineid = wholeOf(t.Aircarriercod, "Aircarriercod");
    cash.usn = usn;
    cash.SeqSn = p.SeqSn;
    cash.docno = t.Airtktno;
    cash.paxname = t.AirPaxName;
    cash.opid = t.AirPNRIssueSign;
    cash.status = "1";
    cash.Xgenaccno = p.ClientGLAccNo;
    cash.agentname = t.AirAgentName;
    cash.description = p.RouteText;
    cash.docstatus = docstatus;
    cash.vendorgl = p.VendorGLAccno;
    return cash;
}

void Posting::newTicket() {
    air::ParsedTicket& t = state_.ticket;
    const core::PostingValues& p = state_.posting;
    if (t.AirPaxName.empty()) {
        t.AirAgentComm = "0";
        t.AirOfficeComm = "0";
        tell(kWrongInputMessage);
        return;
    }
    db::Query voided(connection_,
                     "Select docno, status From foreigntrans where docno= :X1 and status= :x2 and carrier= :X3");
    voided.setText("X1", t.Airtktno);
    voided.setText("x2", "VO");
    voided.setText("X3", t.Aircarriercod);
    if (voided.open()) return;
    if (const auto before = findDocument(
            connection_, "Select docno From foreigntrans where  carrier= :x3 and status= :x2 and docno= :X1  ", t,
            "NW");
        before && before->text("docno") == t.Airtktno) {
        t.AirAgentComm = "0";
        t.AirOfficeComm = "0";
        return;
    }
    const int carrier = wholeOf(t.Aircarriercod, "Aircarriercod");
    if (commissionOffLibya(t.AirRouts, carrier)) {
        t.AirAgentComm = "0";
        t.AirOfficeComm = "0";
        // Nobody gets a commission here, so none may be kept from the agent's due either.
        t.AirGrandTotalWOComm = text::formatAmount(amountOf(t.AirGrandTOT, "AirGrandTOT"));
    }

    const Amounts a = amounts();
    const core::CompanySettings& s = state_.settings;
    ForeigntransRow r = saleRow(a);
    const int usn = insertForeigntrans(
        {"insert into foreigntrans (tr, xdate,vendglaccno,clientglaccno,srvscode,docno,status,paxage,Paxname,xfrom, "
         "xto, "
         "remarks, xcurr, xrate, ",
         " fcrvendprice, fcvendctype, fcvendcvalue,fcvendcamount,fccompctype,fccompcvalue,fccompcamount,fcagentdtype,"
         "fcagentdvalue,fcagentdamount, ",
         "lccompcamount, lcagentdamount, clientdue, description, usersign, refno, vendtax,vdiscount,vdiscountype,"
         "vdisvalue, carrier, isair, salecurr, saleaddamount, officeid, fmcomm,seqsn  ) ",
         " values (:x0,:x1,:x2,:x3,:x4,:x5, :x6, :x7,:x8, :x9, :x10, :x11,:x12, :x13,:x14,:x15,:x16,:x17, :x18,:x19,"
         ":x20,:x21, :X22,:x23,:x24,:x25,:x26, :x27, :x28, :x29, :x30, :x31, :x32,:x33, :x34, :x35, :x36, :x37, :x38, "
         ":x39, :x40)"},
        r);

    db::Query tax(connection_, {"insert into foretax (usn, airlineid, docno, Status, wv,yr,yq,libya,xt,fare, seqsn) ",
                                " values (:X1, :X2, :X3, :X4, :X5, ", " :X6, :X7,:X8, :X9, :x10, :x11) "});
    tax.setInteger("X1", usn);
    tax.setText("X2", t.Aircarriercod);
    tax.setText("X3", t.Airtktno);
    tax.setText("X4", "NW");
    tax.setReal("X5", static_cast<double>(amountOf(t.AirWV, "AirWV")));
    tax.setReal("X6", static_cast<double>(amountOf(t.AirYR, "AirYR")));
    tax.setReal("X7", static_cast<double>(amountOf(t.AirYQ, "AirYQ")));
    tax.setReal("X8", static_cast<double>(amountOf(t.AirLY, "AirLY")));
    tax.setReal("X9", static_cast<double>(amountOf(t.Airxt, "Airxt")));
    tax.setReal("x10", static_cast<double>(a.F));
    tax.setInteger("x11", p.SeqSn);
    tax.execute();

    insertForedetails("NW", t.AirRouts, usn);
    trace_.Register_Step_in_Trace_File("تذكرة جديدة", t.Aircarriercod + "-" + t.Airtktno, t.AirPaxName, t.AirAgentID,
                                       std::to_string(usn), p.SeqSn);

    const VendorLine v = saleVendorLine(a, r, usn, "NW");
    insertVendorLine(
        {"Insert into vendorstatment (vendorid, Agentid,airlineid, srvstype, XDate, ",
         "Docno, invoiceno, status, Debit, ", "Credit, Balance, Description,xcurr,xrate,amount, usn, officeid,seqsn) ",
         "values( :X1,:X2, :airlineid,:X3,", ":X4,:X5,:X6,:X7,:X8,:X9,",
         ":X10,:X11,:x12,:x13,:x14, :x15, :x16, :x17) "},
        v);

    CashierLine cash = saleCashierLine(r, usn, "NW");
    cash.total = static_cast<double>(a.W + a.NWFee);
    cash.grandtot = static_cast<double>(a.G + a.NWFee);
    cash.officecomm = static_cast<double>(a.F * (a.O - a.A) / 100);
    cash.paidcomm = static_cast<double>(a.F * a.A / 100);
    cashier_.insert_into_cashier(cash);

    db::Query agent(connection_,
                    {"Insert into agentmove (agentid, GenAccno, XDate, ", "Docno, Orderno, ",
                     "PrcComm, MonyComm, Debit, Credit, Balance, ", "Remarks, OpID, GenCompID, GenOfficeID, ",
                     "Status,Paxage, fare, grandtot, paxname, routex, airlineid, tr, usn, seqsn, xcurr)",
                     "values( :X1,:X2,:X3,", ":X4,:X5,:X6,:X7,:X8,:X9,",
                     ":X10,:X11,:X12,:X13, :x14, :x15,:X16, :X17, :X18, :X20, :x21, :x22, :x23, :x24, "
                     ":x25, :xcurr)"});
    agent.setInteger("X1", cash.custid);
    agent.setText("X2", t.AirAgentGenAccNo);
    agent.setDate("X3", r.xdate);
    agent.setText("X4", t.Airtktno);
    agent.setText("X5", std::to_string(state_.file.NextairFile));
    agent.setReal("X6", static_cast<double>(a.A));
    agent.setReal("X7", static_cast<double>(a.F * a.A / 100));
    agent.setReal("X8", static_cast<double>(a.W + a.NWFee));
    agent.setReal("X9", 0);
    agent.setReal("X10", 0);
    agent.setText("X11", t.AirRemarks);
    agent.setInteger("X12", wholeOf(t.AirPNRIssue, "AirPNRIssue"));
    agent.setInteger("X13", s.GenCompID);
    agent.setInteger("x14", t.GenOfficeID);
    agent.setText("x15", "NW");
    agent.setText("X16", t.AirPaxAge);
    agent.setReal("X17", static_cast<double>(a.F));
    agent.setReal("X18", static_cast<double>(a.G + a.NWFee));
    agent.setText("X20", t.AirPaxName);
    agent.setText("x21", routeJoined(t.AirRouts));
    agent.setText("x22", airlineText(t.Aircarriercod));
    agent.setText("x23", t.GenTr);
    agent.setInteger("x24", usn);
    agent.setInteger("x25", p.SeqSn);
    agent.setText("xcurr", r.xcurr);
    agent.execute();

    recordTravelRequest("New Ticket");
}

void Posting::exchange() {
    air::ParsedTicket& t = state_.ticket;
    core::PostingValues& p = state_.posting;
    const core::CompanySettings& s = state_.settings;
    if (t.AirPaxName.empty()) {
        t.AirAgentComm = "0";
        t.AirOfficeComm = "0";
        tell(kWrongInputMessage);
        return;
    }
    if (const auto before = findDocument(
            connection_, "Select DOCNO From foreigntrans where  carrier= :x3 and status= :x2 and docno= :X1  ", t,
            "EX")) {
        if (before->text("DOCNO") == t.Airtktno) {
            t.AirAgentComm = "0";
            t.AirOfficeComm = "0";
        }
        return;
    }
    if (s.GenisExZero == 0) {
        t.AirAgentComm = "0";
        t.AirOfficeComm = "0";
    }

    const Amounts a = amounts();
    ForeigntransRow r = saleRow(a);
    r.xcurr = kLocalCurrency;
    r.clientdue = static_cast<double>(a.W + a.EXFee + a.NWFee);
    r.vendtax = static_cast<double>(amountOf(t.AirExTax, "AirExTax") + amountOf(t.AirCP, "AirCP"));
    r.withExchange = true;
    r.exchangetkt = t.airfo1;
    const int usn = insertForeigntrans(
        {"insert into foreigntrans (tr, xdate,vendglaccno,clientglaccno,srvscode,docno,status,paxage,Paxname,xfrom, "
         "xto, "
         "remarks, xcurr, xrate, ",
         " fcrvendprice, fcvendctype, fcvendcvalue,fcvendcamount,fccompctype,fccompcvalue,fccompcamount,fcagentdtype,"
         "fcagentdvalue,fcagentdamount, ",
         "lccompcamount, lcagentdamount, clientdue, description, usersign, refno, vendtax,vdiscount,vdiscountype,"
         "vdisvalue,carrier,isair, salecurr, saleaddamount, Officeid, fmcomm, seqsn, exchangetkt ) ",
         " values (:x0,:x1,:x2,:x3,:x4,:x5, :x6, :x7,:x8, :x9, :x10, :x11,:x12, :x13,:x14,:x15,:x16,:x17, :x18,:x19,"
         ":x20,:x21, :X22,:x23,:x24,:x25,:x26, :x27, :x28, :x29, :x30, :x31, :x32,:X33, :x34,:x35, :x36, :x37, :x38, "
         ":x39, :x40, :x41)"},
        r);
    trace_.Register_Step_in_Trace_File("تبديل تذكرة", t.Aircarriercod + "-" + t.Airtktno, t.airfo1, t.AirAgentID,
                                       std::to_string(usn), p.SeqSn);

    const VendorLine v = saleVendorLine(a, r, usn, "EX");
    insertVendorLine(
        {"Insert into vendorstatment (vendorid, Agentid, airlineid,srvstype, XDate, ",
         "Docno, invoiceno, status, Debit, ", "Credit, Balance, Description,xcurr,xrate,amount, usn, officeid, seqsn) ",
         "values( :X1,:X2,:airlineid,:X3,", ":X4,:X5,:X6,:X7,:X8,:X9,", ":X10,:X11,:x12,:x13,:x14, :x15, :x16, :x17) "},
        v);

    CashierLine cash = saleCashierLine(r, usn, "EX");
    cash.total = static_cast<double>(a.W + a.EXFee);
    cash.grandtot = static_cast<double>(a.G + a.EXFee);
    cashier_.insert_into_cashier(cash);

    db::Query agent(
        connection_,
        {"Insert into agentmove (agentid, GenAccno, XDate, ", "Docno, Orderno, ",
         "PrcComm, MonyComm, Debit, Credit, Balance, ", "Remarks, OpID, GenCompID, GenOfficeID, Status, ",
         "paxage, exchangetkt, ", "fare, grandtot, paxname, routex, airlineid,exchangeamount,tr, usn, seqsn) ",
         "values( :X1,:X2,:X3,", ":X4,:X5,:X6,:X7,:X8,:X9,", ":X10,:X11,:X12,",
         ":X13, :x14, :x15,:X16, :x17, :X18, :X19, :X20, :X21, :X22, :x23, :x24, :x25, :x26)"});
    agent.setInteger("X1", cash.custid);
    agent.setText("X2", p.ClientGLAccNo);
    agent.setDate("X3", r.xdate);
    agent.setText("X4", t.Airtktno);
    agent.setText("X5", std::to_string(state_.file.NextairFile));
    agent.setReal("X6", 0);
    agent.setReal("X7", 0);
    agent.setReal("X8", static_cast<double>(a.G + a.EXFee));
    agent.setReal("X9", 0);
    agent.setReal("X10", 0);
    agent.setText("X11", t.AirRemarks);
    agent.setInteger("X12", 0);
    agent.setInteger("X13", s.GenCompID);
    agent.setInteger("x14", t.GenOfficeID);
    agent.setText("x15", "EX");
    agent.setText("X16", t.AirPaxAge);
    agent.setText("x17", t.airfo1);
    agent.setReal("X18", 0);
    agent.setReal("X19", static_cast<double>(a.G + a.EXFee));
    agent.setText("X20", t.AirPaxName);
    // The exchange's own route: AirR2 to AirR12 still hold an earlier refund's cells.
    agent.setText("X21", routeJoined(t.AirRouts));
    agent.setText("X22", airlineText(t.Aircarriercod));
    agent.setReal("x23", 0);
    agent.setText("x24", t.GenTr);
    agent.setInteger("x25", usn);
    agent.setInteger("x26", p.SeqSn);
    agent.execute();

    db::Query tax(connection_,
                  {"insert into foretax (usn, airlineid, docno, Status, wv,yr,yq,libya,xt, cp, penalty, fare, seqsn) ",
                   " values (:X1, :X2, :X3, :X4, :X5, ", " :X6, :X7,:X8, :X9, :x10, :x11, :x12, :x13) "});
    tax.setInteger("X1", usn);
    tax.setText("X2", t.Aircarriercod);
    tax.setText("X3", t.Airtktno);
    tax.setText("X4", "EX");
    tax.setReal("X5", 0);
    tax.setReal("X6", 0);
    tax.setReal("X7", 0);
    tax.setReal("X8", static_cast<double>(amountOf(t.AirLY, "AirLY")));
    tax.setReal("X9", static_cast<double>(amountOf(t.Airxt, "Airxt")));
    tax.setReal("x10", 0);
    tax.setReal("x11", static_cast<double>(amountOf(t.AirCP, "AirCP")));
    tax.setReal("x12", static_cast<double>(a.F));
    tax.setInteger("x13", p.SeqSn);
    tax.execute();

    insertForedetails("EX", t.AirRouts, usn);
    recordTravelRequest("Exchange Ticket");
    p.GenOfficeComm = 0;
    p.GenAgentComm = 0;
    t.AirAgentComm = "0.000";
}

void Posting::refund() {
    air::ParsedTicket& t = state_.ticket;
    core::PostingValues& p = state_.posting;
    const core::CompanySettings& s = state_.settings;
    if (t.AirPaxName.empty()) {
        t.AirAgentComm = "0";
        t.AirOfficeComm = "0";
        tell("PaxName Not Exist in Refund AIR File # " + std::to_string(state_.file.NextairFile) + "\r\n\r\n" +
             "Ticket No# " + t.Airtktno + " will not registered in sales");
        return;
    }
    db::Query before(
        connection_,
        "Select carrier, docno, status From foreigntrans where  carrier= :x3 and status= :x2 and docno= :X1  ");
    before.setText("X1", t.Airtktno);
    before.setText("x2", "RF");
    before.setText("X3", t.Aircarriercod);
    if (const auto row = before.open(); row && row->text("docno") == t.Airtktno && row->text("status") == "RF") {
        t.AirAgentComm = "0";
        t.AirOfficeComm = "0";
        return;
    }
    p.RouteText = routeText(t.AirR);
    db::Query agency(connection_, "Select agencyid  From agencies where  genaccno= :x1");
    agency.setText("X1", t.AirAgentAccno);
    const auto owner = agency.open();
    const std::string refundAgentId = owner ? owner->text("agencyid") : "";
    if (t.Aircanx.empty()) t.Aircanx = "0.000";

    const bool toRefundAgency = !s.GenRFAccount.empty();
    const Amounts a = amounts();
    const long double Fr = amountOf(t.AirFarerefund, "AirFarerefund");
    const long double Cx = amountOf(t.Aircanx, "Aircanx");
    const long double Tr = amountOf(t.AirTaxRefund, "AirTaxRefund");
    const long double commission = Fr * (a.A + a.O) / 100;
    const int carrier = wholeOf(t.Aircarriercod, "Aircarriercod");

    ForeigntransRow r;
    r.tr = wholeOf(t.GenTr, "GenTr");
    r.xdate = dateOf(t.AirIssueDate, "AirIssueDate");
    r.vendglaccno = wholeOf(p.VendorGLAccno, "VendorGLAccno");
    r.clientglaccno =
        toRefundAgency ? wholeOf(s.GenRFAccountGL, "GenRFAccountGL") : wholeOf(t.AirAgentAccno, "AirAgentAccno");
    r.docno = t.Airtktno;
    r.status = t.AirTktStatus;
    r.paxage = t.AirPaxAge;
    r.Paxname = t.AirPaxName;
    r.xfrom = dateOf(t.AirFlightDate, "AirFlightDate");
    r.xto = r.xfrom.addDays(364);
    r.remarks = t.AirRemarks;
    r.xcurr = kLocalCurrency;
    r.fcrvendprice = static_cast<double>(-Fr);
    r.fcvendctype = 1;
    r.fcagentdtype = 0;
    r.clientdue = static_cast<double>(a.NWFee - a.G + std::fabs(commission));
    r.description = p.RouteText;
    r.usersign = t.Airusersign;
    r.refno = t.AirPNR;
    r.vendtax = static_cast<double>(Cx - Tr);
    r.vdiscount = static_cast<double>(a.A + a.O);
    r.vdisvalue = static_cast<double>(-commission);
    r.carrier = t.Aircarriercod;
    r.saleaddamount = static_cast<double>(a.NWFee + a.EXFee);
    r.officeid = t.GenOfficeID;
    r.fmcomm = static_cast<double>(amountOf(t.AirFMComm, "AirFMComm"));
    r.seqsn = p.SeqSn;
    const int usn = insertForeigntrans(
        {"insert into foreigntrans (tr, xdate,vendglaccno,clientglaccno,srvscode,docno,status,paxage,Paxname,xfrom, "
         "xto, "
         "remarks, xcurr, xrate, ",
         " fcrvendprice, fcvendctype, fcvendcvalue,fcvendcamount,fccompctype,fccompcvalue,fccompcamount,fcagentdtype,"
         "fcagentdvalue,fcagentdamount, ",
         "lccompcamount, lcagentdamount, clientdue, description, usersign, refno, vendtax,vdiscount,vdiscountype,"
         "vdisvalue, carrier,isair, salecurr, saleaddamount, officeid, fmcomm, seqsn ) ",
         " values (:x0,:x1,:x2,:x3,:x4,:x5, :x6, :x7,:x8, :x9, :x10, :x11,:x12, :x13,:x14,:x15,:x16,:x17, :x18,:x19,"
         ":x20,:x21, :X22,:x23,:x24,:x25,:x26, :x27, :x28, :x29, :x30, :x31, :x32,:X33, :x34,:x35,:x36, :x37, :x38, "
         ":x39, :x40)"},
        r);

    db::Query tax(connection_,
                  {"insert into foretax (usn, airlineid, docno, Status, wv,yr,yq,libya,xt,cp,penalty,fare, seqsn) ",
                   " values (:X1, :X2, :X3, :X4, :X5, ", " :X6, :X7,:X8, :X9, :x10, :x11,:x12, :x13) "});
    tax.setInteger("X1", usn);
    tax.setText("X2", t.Aircarriercod);
    tax.setText("X3", t.Airtktno);
    tax.setText("X4", "RF");
    tax.setReal("X5", static_cast<double>(amountOf(t.AirWV, "AirWV")));
    tax.setReal("X6", static_cast<double>(amountOf(t.AirYR, "AirYR")));
    tax.setReal("X7", static_cast<double>(amountOf(t.AirYQ, "AirYQ")));
    tax.setReal("X8", 0);
    tax.setReal("X9", static_cast<double>(amountOf(t.Airxt, "Airxt") + amountOf(t.AirLY, "AirLY")));
    tax.setReal("x10", static_cast<double>(Cx));
    tax.setReal("x11", 0);
    tax.setReal("x12", static_cast<double>(Fr));
    tax.setInteger("x13", p.SeqSn);
    tax.execute();

    insertForedetails("RF", t.AirR, usn);
    trace_.Register_Step_in_Trace_File("ترجيع تذكرة", t.Aircarriercod + "-" + t.Airtktno, t.AirPaxName, t.AirAgentID,
                                       std::to_string(usn), p.SeqSn);

    const long double N = a.G - commission;
    const text::Date refundDate = dateOf(t.AirRefundDate, "AirRefundDate");
    VendorLine v;
    v.vendorid = r.vendglaccno;
    v.Agentid =
        toRefundAgency ? wholeOf(s.GenRFAccountGL, "GenRFAccountGL") : wholeOf(p.ClientGLAccNo, "ClientGLAccNo");
    v.airlineid = carrier;
    v.XDate = refundDate;
    v.Docno = t.Airtktno;
    v.status = "RF";
    v.Debit = static_cast<double>(N);
    v.amount = static_cast<double>(-N);
    v.Description = t.AirPaxName + " / " + t.GenTr;
    v.xcurr = kLocalCurrency;
    v.usn = usn;
    v.officeid = t.GenOfficeID;
    v.seqsn = p.SeqSn;
    insertVendorLine(
        {"Insert into vendorstatment (vendorid, Agentid,airlineid, srvstype, XDate, ",
         "Docno, invoiceno, status, Debit, ", "Credit, Balance, Description,xcurr,xrate,amount, usn, officeid,seqsn) ",
         "values( :X1,:X2,:airlineid,:X3,", ":X4,:X5,:X6,:X7,:X8,:X9,", ":X10,:X11,:x12,:x13,:x14, :x15, :x16, :x17) "},
        v);

    const int receiver =
        toRefundAgency ? wholeOf(s.GenRFAccount, "GenRFAccount") : wholeOf(refundAgentId, "refund agent id");
    CashierLine cash;
    cash.xdate = refundDate;
    cash.custid = receiver;
    cash.airlineid = carrier;
    cash.usn = usn;
    cash.SeqSn = p.SeqSn;
    cash.docno = t.Airtktno;
    cash.paxname = t.AirPaxName;
    cash.opid = t.Airusersign;
    cash.status = "2";
    cash.Xgenaccno = toRefundAgency ? s.GenRFAccountGL : p.ClientGLAccNo;
    cash.agentname = toRefundAgency ? p.RFAgencyName : t.AirAgentName;
    cash.description = t.AirRouteSE;
    cash.docstatus = "RF";
    cash.vendorgl = p.VendorGLAccno;
    cash.total = static_cast<double>(N);
    cash.grandtot = static_cast<double>(N);
    cashier_.insert_into_cashier(cash);

    db::Query agent(connection_,
                    {"Insert into agentmove (agentid, GenAccno, XDate, ", "Docno, Orderno, ",
                     "PrcComm, MonyComm, Debit, Credit, Balance, ", "Remarks, OpID, GenCompID, GenOfficeID, Status, ",
                     "Paxage,fare,grandtot, paxname, routex, airlineid,extracomm,RFstatus,penalty,Srvcode, tr, "
                     "usn, oldagentid, seqsn)",
                     "values( :X1,:X2,:X3,", ":X4,:X5,:X6,:X7,:X8,:X9,",
                     ":X10,:X11,:X12,:X13, :x14, :x15, :x16, :X17, :X18, :x20, :x21, :x22, :x23, :x24, "
                     ":x25, :x26, :x27, :x28, :x29, :x30)"});
    agent.setInteger("X1", receiver);
    agent.setInteger(
        "X2", toRefundAgency ? wholeOf(s.GenRFAccountGL, "GenRFAccountGL") : wholeOf(t.AirAgentAccno, "AirAgentAccno"));
    agent.setDate("X3", refundDate);
    agent.setText("X4", t.Airtktno);
    agent.setText("X5", std::to_string(state_.file.NextairFile));
    agent.setReal("X6", 0);
    agent.setReal("X7", 0);
    agent.setReal("X8", 0);
    agent.setReal("X9", static_cast<double>(N));
    agent.setReal("X10", 0);
    agent.setText("X11", t.AirRemarks);
    agent.setInteger("X12", 0);
    agent.setInteger("X13", s.GenCompID);
    agent.setInteger("x14", t.GenOfficeID);
    agent.setText("x15", "RF");
    agent.setText("x16", t.AirPaxAge);
    agent.setReal("X17", static_cast<double>(-Fr));
    agent.setReal("X18", static_cast<double>(-a.G));
    agent.setText("x20", t.AirPaxName);
    agent.setText("x21", routeJoined(t.AirR));
    agent.setText("x22", airlineText(t.Aircarriercod));
    agent.setReal("x23", 0);
    agent.setInteger("x24", 1);
    agent.setReal("x25", static_cast<double>(Cx));
    agent.setInteger("x26", 1);
    agent.setText("x27", t.GenTr);
    agent.setInteger("x28", usn);
    agent.setText("x29", t.AirAgentID);
    agent.setInteger("x30", p.SeqSn);
    agent.execute();

    recordTravelRequest("Refund Ticket");
    p.GenOfficeComm = 0;
    p.GenAgentComm = 0;
    t.AirAgentComm = "0.000";
}

}  // namespace varnok::posting
