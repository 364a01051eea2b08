// The new-ticket, exchange and refund branches of a posting.
#include <cmath>

#include "db/query.hpp"
#include "posting/posted_before.hpp"
#include "posting/posting_internal.hpp"
#include "text/numbers.hpp"

namespace varnok::posting {

// Builds the foreigntrans row that newTicket posts as is and exchange edits before posting. The
// discount columns come from the rates; for example, with A=5, O=3 and F=200, fcagentdamount is
// 5*200/100=10, vdiscount is 8 and vdisvalue is 200*8/100=16.
ForeigntransRow Posting::saleRow(const Amounts& a) const {
    const core::PostingPlan& plan = plan_;
    const air::ParsedTicket& t = state_.ticket;
    const PostingWork& p = work_;
    ForeigntransRow r;
    r.tr = wholeOf(plan.GenTr, "GenTr");
    r.xdate = t.date(t.AirIssueDate, "AirIssueDate");
    r.vendglaccno = wholeOf(p.VendorGLAccno, "VendorGLAccno");
    // agencyAccount turns the text account into a number, and an empty one is reported as data
    // missing from the books for that agency.
    r.clientglaccno = agencyAccount(p.ClientGLAccNo, plan.AirAgentID, "ClientGLAccNo");
    r.docno = t.Airtktno;
    r.status = t.AirTktStatus;
    r.paxage = plan.AirPaxAge;
    r.Paxname = t.AirPaxName;
    r.xfrom = t.date(t.AirFlightDate, "AirFlightDate");
    r.xto = r.xfrom.addDays(364);
    r.remarks = t.AirRemarks;
    // The ticket's currency may be "USD" while salecurr always carries the books' currency, so the
    // two columns can differ.
    r.xcurr = ticketCurrency(t, state_.books);
    r.salecurr = state_.books.currency;
    r.fcrvendprice = static_cast<double>(a.F);
    // The chained assignment puts the same fee sum, NWFee + EXFee, into both company columns.
    r.fccompcvalue = r.fccompcamount = static_cast<double>(a.NWFee + a.EXFee);
    r.fcagentdtype = 1;
    r.fcagentdvalue = static_cast<double>(a.A);
    r.fcagentdamount = static_cast<double>(a.A * a.F / 100);
    // exchange replaces this with W + EXFee + NWFee.
    r.clientdue = static_cast<double>(a.W + a.NWFee);
    r.description = p.RouteText;
    r.usersign = t.AirPNRIssueSign;
    r.refno = t.AirPNR;
    r.vendtax = static_cast<double>(valueOf(t.AirTOTAX, "AirTOTAX"));
    r.vdiscount = static_cast<double>(a.A + a.O);
    r.vdisvalue = static_cast<double>(a.F * (a.A + a.O) / 100);
    r.carrier = t.Aircarriercod;
    r.officeid = plan.GenOfficeID;
    r.fmcomm = static_cast<double>(valueOf(plan.AirFMComm, "AirFMComm"));
    r.seqsn = p.SeqSn;
    return r;
}

// The vendor is credited with G less the discount value of the sale row. With G=250, F=200, A=5
// and O=3, that is 250 - 16 = 234, written to both Credit and amount.
VendorstatmentRow Posting::saleVendorLine(const Amounts& a, const ForeigntransRow& r, int usn,
                                          const char* status) const {
    const air::ParsedTicket& t = state_.ticket;
    const core::PostingPlan& plan = plan_;
    const double credit = static_cast<double>(a.G - a.F * (a.A + a.O) / 100);
    VendorstatmentRow v;
    v.vendorid = r.vendglaccno;
    v.Agentid = r.clientglaccno;
    v.airlineid = t.carrier();
    v.XDate = r.xdate;
    v.Docno = t.Airtktno;
    v.status = status;
    v.Credit = credit;
    v.amount = credit;
    // The description pairs the passenger's name with GenTr, separated by " / ".
    v.Description = t.AirPaxName + " / " + plan.GenTr;
    v.xcurr = r.xcurr;
    v.usn = usn;
    v.officeid = plan.GenOfficeID;
    v.seqsn = work_.SeqSn;
    return v;
}

// The part of a ticket's tax row that every branch writes alike.
ForetaxRow Posting::taxRow(int usn, const char* status) const {
    const air::ParsedTicket& t = state_.ticket;
    ForetaxRow tax;
    tax.usn = usn;
    tax.airlineid = t.Aircarriercod;
    tax.docno = t.Airtktno;
    tax.Status = status;
    tax.seqsn = work_.SeqSn;
    return tax;
}

// What every branch writes alike into the customer's statement; the branch adds the rest.
AgentmoveRow Posting::agentLine(const ForeigntransRow& r, int usn, const char* status) const {
    const core::PostingPlan& plan = plan_;
    const air::ParsedTicket& t = state_.ticket;
    AgentmoveRow m;
    m.XDate = r.xdate;
    m.Docno = t.Airtktno;
    // Orderno is the number of the file being read, kept as text.
    m.Orderno = std::to_string(state_.file.NextairFile);
    m.Remarks = t.AirRemarks;
    m.GenCompID = state_.settings.GenCompID;
    m.GenOfficeID = plan.GenOfficeID;
    m.Status = status;
    m.Paxage = plan.AirPaxAge;
    m.paxname = t.AirPaxName;
    m.airlineid = std::to_string(t.carrier());
    m.tr = plan.GenTr;
    m.usn = usn;
    m.seqsn = work_.SeqSn;
    return m;
}

// Both sale branches share this cashier line, with status "1"; the refund builds its own with "2".
// The caller fills in total and grandtot.
CashierLine Posting::saleCashierLine(const ForeigntransRow& r, int usn, const char* docstatus) const {
    const core::PostingPlan& plan = plan_;
    const air::ParsedTicket& t = state_.ticket;
    const PostingWork& p = work_;
    CashierLine cash;
    cash.xdate = r.xdate;
    // The parsed agent id also becomes the agentmove's agentid in both sale branches.
    cash.custid = wholeOf(plan.AirAgentID, "AirAgentID");
    cash.airlineid = t.carrier();
    cash.usn = usn;
    cash.SeqSn = p.SeqSn;
    cash.docno = t.Airtktno;
    cash.paxname = t.AirPaxName;
    cash.opid = t.AirPNRIssueSign;
    cash.status = "1";
    cash.Xgenaccno = p.ClientGLAccNo;
    cash.agentname = plan.AirAgentName;
    cash.description = p.RouteText;
    cash.docstatus = docstatus;
    cash.vendorgl = p.VendorGLAccno;
    return cash;
}

// Nothing is written until every early return has been passed. After that, the foreigntrans row
// goes first, because its usn keys the tax, route, trace, vendor, cashier and agentmove lines that
// follow.
void Posting::newTicket() {
    core::PostingPlan& plan = plan_;
    const air::ParsedTicket& t = state_.ticket;
    const PostingWork& p = work_;
    // With no passenger name, commission texts are zeroed and the operator is told, and nothing is
    // booked.
    if (t.AirPaxName.empty()) {
        zeroCommissionTexts(plan);
        tell(kWrongInputMessage);
        return;
    }
    // A voided ticket is never posted again; one posted before is skipped. One read for both.
    bool sold = false;
    // A "VO" row ends the branch at once, without zeroing the commission texts. A docno match only
    // sets the flag, so a "VO" row later in the same result still wins.
    for (const auto& row : soldOrVoided(connection_, t.Aircarriercod, t.Airtktno)) {
        if (row.text("status") == "VO") return;
        sold = sold || row.text("docno") == t.Airtktno;
    }
    if (sold) {
        zeroCommissionTexts(plan);
        return;
    }
    const int carrier = t.carrier();
    // When commissionOffHome holds for this route and carrier, the commission texts are zeroed and
    // the grand total without commission is set to the full grand total.
    if (commissionOffHome(t.AirRouts, carrier, state_.books.localAirports)) {
        zeroCommissionTexts(plan);
        // Nobody gets a commission here, so none may be kept from the agent's due either.
        plan.AirGrandTotalWOComm = air::fixedAmount(t.AirGrandTOT.get("AirGrandTOT"));
    }

    const Amounts a = amounts();
    const ForeigntransRow r = saleRow(a);
    // postSaleRow returns the usn that every later row of this ticket carries.
    const int usn = postSaleRow(r);

    ForetaxRow tax = taxRow(usn, "NW");
    tax.wv = static_cast<double>(valueOf(t.AirWV, "AirWV"));
    tax.yr = static_cast<double>(valueOf(t.AirYR, "AirYR"));
    tax.yq = static_cast<double>(valueOf(t.AirYQ, "AirYQ"));
    tax.libya = static_cast<double>(valueOf(t.AirLY, "AirLY"));
    tax.xt = static_cast<double>(valueOf(t.Airxt, "Airxt"));
    tax.fare = static_cast<double>(a.F);
    writeForetax(connection_, tax);

    writeRoute("NW", t.AirRouts, usn);
    trace_.Register_Step_in_Trace_File("تذكرة جديدة", t.carrierTicket(), t.AirPaxName, plan.AirAgentID,
                                       std::to_string(usn), p.SeqSn);

    writeVendorstatment(connection_, saleVendorLine(a, r, usn, "NW"));

    CashierLine cash = saleCashierLine(r, usn, "NW");
    // The cashier totals add NWFee. For example, with W=230 and NWFee=5, total is 235.
    cash.total = static_cast<double>(a.W + a.NWFee);
    cash.grandtot = static_cast<double>(a.G + a.NWFee);
    // officecomm is the office's rate less the agent's, applied to F. With O=8, A=5 and F=200, it
    // is 6, and paidcomm is 10.
    cash.officecomm = static_cast<double>(a.F * (a.O - a.A) / 100);
    cash.paidcomm = static_cast<double>(a.F * a.A / 100);
    cashier_.insert_into_cashier(cash);

    AgentmoveRow m = agentLine(r, usn, "NW");
    m.agentid = cash.custid;
    m.GenAccno = plan.AirAgentGenAccNo;
    m.PrcComm = static_cast<double>(a.A);
    m.MonyComm = static_cast<double>(a.F * a.A / 100);
    m.Debit = static_cast<double>(a.W + a.NWFee);
    // OpID is parsed as a number from AirPNRIssue, while the cashier's opid takes the
    // AirPNRIssueSign text.
    m.OpID = wholeOf(t.AirPNRIssue, "AirPNRIssue");
    m.fare = static_cast<double>(a.F);
    m.grandtot = static_cast<double>(a.G + a.NWFee);
    // routex joins the cells without separators, whereas the description holds the dashed
    // RouteText.
    m.routex = routeJoined(t.AirRouts);
    m.xcurr = r.xcurr;
    writeAgentmove(connection_, m);

    recordTravelRequest("New Ticket");
}

// Follows newTicket, but with its own duplicate check, currency and fee handling, and tax columns.
void Posting::exchange() {
    core::PostingPlan& plan = plan_;
    const air::ParsedTicket& t = state_.ticket;
    PostingWork& p = work_;
    const core::CompanySettings& s = state_.settings;
    if (t.AirPaxName.empty()) {
        zeroCommissionTexts(plan);
        tell(kWrongInputMessage);
        return;
    }
    // Any earlier exchange row stops the branch. The commission texts are zeroed only when that
    // row's DOCNO matches this ticket.
    if (const auto before = exchangedBefore(connection_, t.Aircarriercod, t.Airtktno)) {
        if (before->text("DOCNO") == t.Airtktno) {
            zeroCommissionTexts(plan);
        }
        return;
    }
    // With GenisExZero at 0 the commission texts are zeroed, yet the amounts below are still
    // computed and posted.
    if (s.GenisExZero == 0) {
        zeroCommissionTexts(plan);
    }

    const Amounts a = amounts();
    ForeigntransRow r = saleRow(a);
    // An exchange is booked in the books' currency even when ticketCurrency would give "USD".
    r.xcurr = state_.books.currency;
    // For example, with W=230, EXFee=10 and NWFee=5, clientdue is 245, while the cashier total
    // below is 240.
    r.clientdue = static_cast<double>(a.W + a.EXFee + a.NWFee);
    // vendtax is the exchange tax plus AirCP, in place of AirTOTAX.
    r.vendtax = static_cast<double>(valueOf(t.AirExTax, "AirExTax") + valueOf(t.AirCP, "AirCP"));
    r.exchangetkt = t.airfo1;
    const int usn = postSaleRow(r);
    trace_.Register_Step_in_Trace_File("تبديل تذكرة", t.carrierTicket(), t.airfo1, plan.AirAgentID, std::to_string(usn),
                                       p.SeqSn);

    writeVendorstatment(connection_, saleVendorLine(a, r, usn, "EX"));

    CashierLine cash = saleCashierLine(r, usn, "EX");
    cash.total = static_cast<double>(a.W + a.EXFee);
    cash.grandtot = static_cast<double>(a.G + a.EXFee);
    cashier_.insert_into_cashier(cash);

    AgentmoveRow m = agentLine(r, usn, "EX");
    m.agentid = cash.custid;
    // GenAccno comes from ClientGLAccNo here, but from AirAgentGenAccNo in newTicket.
    m.GenAccno = p.ClientGLAccNo;
    // Debit and grandtot both use G + EXFee; newTicket debits W + NWFee instead.
    m.Debit = static_cast<double>(a.G + a.EXFee);
    m.exchangetkt = t.airfo1;
    m.grandtot = static_cast<double>(a.G + a.EXFee);
    // The exchange's own route: AirR2 to AirR12 still hold an earlier refund's cells.
    m.routex = routeJoined(t.AirRouts);
    m.exchangeamount = 0.0;
    writeAgentmove(connection_, m);

    ForetaxRow tax = taxRow(usn, "EX");
    tax.libya = static_cast<double>(valueOf(t.AirLY, "AirLY"));
    tax.xt = static_cast<double>(valueOf(t.Airxt, "Airxt"));
    // AirCP goes to penalty and cp stays 0; the refund does the reverse and puts the cancellation
    // fee in cp.
    tax.cp = 0.0;
    tax.penalty = static_cast<double>(valueOf(t.AirCP, "AirCP"));
    tax.fare = static_cast<double>(a.F);
    writeForetax(connection_, tax);

    writeRoute("EX", t.AirRouts, usn);
    recordTravelRequest("Exchange Ticket");
    // Commissions are cleared only after every row is written, so the rows above still use the
    // rates they were given.
    p.GenOfficeComm = 0;
    p.GenAgentComm = 0;
    plan.AirAgentComm = air::Rate::of(0, "0.000");
}

// Books a refund against the agency that owns the ticket's account, or against the company's
// refund agency when GenRFAccount is set. The amounts carry the opposite sign of a sale.
void Posting::refund() {
    core::PostingPlan& plan = plan_;
    const air::ParsedTicket& t = state_.ticket;
    PostingWork& p = work_;
    if (t.AirPaxName.empty()) {
        zeroCommissionTexts(plan);
        // The message names the file number and the ticket, and nothing is booked.
        tell("PaxName Not Exist in Refund AIR File # " + std::to_string(state_.file.NextairFile) + "\r\n\r\n" +
             "Ticket No# " + t.Airtktno + " will not registered in sales");
        return;
    }
    // Only a row that has both this docno and status "RF" counts as refunded; any other row lets
    // the refund go on.
    if (const auto row = refundedBefore(connection_, t.Aircarriercod, t.Airtktno);
        row && row->text("docno") == t.Airtktno && row->text("status") == "RF") {
        zeroCommissionTexts(plan);
        return;
    }
    // The refund's route texts come from plan.AirR, not t.AirRouts.
    p.RouteText = routeText(plan.AirR);
    db::Query agency(connection_, "Select agencyid  From agencies where  genaccno= :genaccno");
    agency.setText("genaccno", plan.AirAgentAccno);
    // With no agency holding the account, refundAgentId stays empty. agencyHolding then reports it
    // as missing data, but only when the refund is not sent to the refund agency.
    const auto owner = agency.open();
    RefundFigures f;
    f.refundAgentId = owner ? owner->text("agencyid") : "";
    // An empty Aircanx is replaced with a fixed default Money amount, so the valueOf call on it
    // below has a figure to read.
    if (plan.Aircanx.empty()) plan.Aircanx = air::fixedAmount(air::Money{});

    f.toRefundAgency = !state_.settings.GenRFAccount.empty();
    f.a = amounts();
    f.Fr = valueOf(t.AirFarerefund, "AirFarerefund");
    f.Cx = valueOf(plan.Aircanx, "Aircanx");
    f.Tr = valueOf(t.AirTaxRefund, "AirTaxRefund");
    // For example, Fr=150 with A=5 and O=3 gives a commission of 150*8/100=12.
    f.commission = f.Fr * (f.a.A + f.a.O) / 100;
    f.carrier = t.carrier();

    const ForeigntransRow r = refundRow(f);
    const int usn = postSaleRow(r);
    writeRefundTax(f, usn);
    writeRoute("RF", plan.AirR, usn);
    trace_.Register_Step_in_Trace_File("ترجيع تذكرة", t.carrierTicket(), t.AirPaxName, plan.AirAgentID,
                                       std::to_string(usn), p.SeqSn);
    writeRefundLines(f, r, usn);

    recordTravelRequest("Refund Ticket");
    p.GenOfficeComm = 0;
    p.GenAgentComm = 0;
    plan.AirAgentComm = air::Rate::of(0, "0.000");
}

// Sets many of the same columns as saleRow, but with the refund's figures and signs, and posts no
// fcagentd amounts.
ForeigntransRow Posting::refundRow(const RefundFigures& f) const {
    const core::PostingPlan& plan = plan_;
    const air::ParsedTicket& t = state_.ticket;
    const PostingWork& p = work_;
    const core::CompanySettings& s = state_.settings;
    ForeigntransRow r;
    r.tr = wholeOf(plan.GenTr, "GenTr");
    r.xdate = t.date(t.AirIssueDate, "AirIssueDate");
    r.vendglaccno = wholeOf(p.VendorGLAccno, "VendorGLAccno");
    // The client account is the refund agency's GL account or the ticket agency's account, as
    // toRefundAgency decides.
    r.clientglaccno = f.toRefundAgency ? wholeOf(s.GenRFAccountGL, "GenRFAccountGL")
                                       : agencyAccount(plan.AirAgentAccno, plan.AirAgentID, "AirAgentAccno");
    r.docno = t.Airtktno;
    r.status = t.AirTktStatus;
    r.paxage = plan.AirPaxAge;
    r.Paxname = t.AirPaxName;
    r.xfrom = t.date(t.AirFlightDate, "AirFlightDate");
    r.xto = r.xfrom.addDays(364);
    r.remarks = t.AirRemarks;
    r.xcurr = state_.books.currency;
    r.salecurr = state_.books.currency;
    // With Fr=150, fcrvendprice is -150.
    r.fcrvendprice = static_cast<double>(-f.Fr);
    r.fcvendctype = 1;
    r.fcagentdtype = 0;
    // For example, with NWFee=5, G=250 and a commission of 12, clientdue is 5 - 250 + 12 = -233.
    r.clientdue = static_cast<double>(f.a.NWFee - f.a.G + std::fabs(f.commission));
    r.description = p.RouteText;
    // usersign comes from Airusersign, where saleRow uses AirPNRIssueSign.
    r.usersign = t.Airusersign;
    r.refno = t.AirPNR;
    // A cancellation fee of 20 and taxes refunded of 30 give a vendtax of -10.
    r.vendtax = static_cast<double>(f.Cx - f.Tr);
    r.vdiscount = static_cast<double>(f.a.A + f.a.O);
    r.vdisvalue = static_cast<double>(-f.commission);
    r.carrier = t.Aircarriercod;
    r.saleaddamount = static_cast<double>(f.a.NWFee + f.a.EXFee);
    r.officeid = plan.GenOfficeID;
    r.fmcomm = static_cast<double>(valueOf(plan.AirFMComm, "AirFMComm"));
    r.seqsn = p.SeqSn;
    return r;
}

// xt here sums Airxt and AirLY. The fare is stored as the positive Fr, while the foreigntrans row
// holds -Fr.
void Posting::writeRefundTax(const RefundFigures& f, int usn) {
    const air::ParsedTicket& t = state_.ticket;
    ForetaxRow tax = taxRow(usn, "RF");
    tax.wv = static_cast<double>(valueOf(t.AirWV, "AirWV"));
    tax.yr = static_cast<double>(valueOf(t.AirYR, "AirYR"));
    tax.yq = static_cast<double>(valueOf(t.AirYQ, "AirYQ"));
    tax.xt = static_cast<double>(valueOf(t.Airxt, "Airxt") + valueOf(t.AirLY, "AirLY"));
    tax.cp = static_cast<double>(f.Cx);
    tax.penalty = 0.0;
    tax.fare = static_cast<double>(f.Fr);
    writeForetax(connection_, tax);
}

// The airline's statement, the cashier and the agency's statement of a refund.
void Posting::writeRefundLines(const RefundFigures& f, const ForeigntransRow& r, int usn) {
    core::PostingPlan& plan = plan_;
    const air::ParsedTicket& t = state_.ticket;
    const PostingWork& p = work_;
    const core::CompanySettings& s = state_.settings;
    // N is what the agency is owed back. With G=250 and a commission of 12 it is 238, which
    // becomes the vendor Debit, the negated vendor amount, both cashier totals and the agentmove
    // Credit.
    const long double N = f.a.G - f.commission;
    // Every line written here is dated by the refund date; the agentmove's date from agentLine is
    // overwritten with it.
    const text::Date refundDate = t.date(t.AirRefundDate, "AirRefundDate");
    VendorstatmentRow v;
    v.vendorid = r.vendglaccno;
    // In the agency case the vendor line uses ClientGLAccNo, while the foreigntrans row and the
    // agentmove use AirAgentAccno.
    v.Agentid = f.toRefundAgency ? wholeOf(s.GenRFAccountGL, "GenRFAccountGL")
                                 : agencyAccount(p.ClientGLAccNo, plan.AirAgentID, "ClientGLAccNo");
    v.airlineid = f.carrier;
    v.XDate = refundDate;
    v.Docno = t.Airtktno;
    v.status = "RF";
    v.Debit = static_cast<double>(N);
    v.amount = static_cast<double>(-N);
    v.Description = t.AirPaxName + " / " + plan.GenTr;
    v.xcurr = state_.books.currency;
    v.usn = usn;
    v.officeid = plan.GenOfficeID;
    v.seqsn = p.SeqSn;
    writeVendorstatment(connection_, v);

    // The receiver is the refund agency's account number, or the agency found by the account
    // lookup in refund().
    const int receiver = f.toRefundAgency ? wholeOf(s.GenRFAccount, "GenRFAccount")
                                          : agencyHolding(f.refundAgentId, plan.AirAgentAccno, "refund agent id");
    CashierLine cash;
    cash.xdate = refundDate;
    cash.custid = receiver;
    cash.airlineid = f.carrier;
    cash.usn = usn;
    cash.SeqSn = p.SeqSn;
    cash.docno = t.Airtktno;
    cash.paxname = t.AirPaxName;
    cash.opid = t.Airusersign;
    cash.status = "2";
    cash.Xgenaccno = f.toRefundAgency ? s.GenRFAccountGL : p.ClientGLAccNo;
    cash.agentname = f.toRefundAgency ? p.RFAgencyName : plan.AirAgentName;
    // The cashier's description is AirRouteSE rather than RouteText.
    cash.description = plan.AirRouteSE;
    cash.docstatus = "RF";
    cash.vendorgl = p.VendorGLAccno;
    cash.total = static_cast<double>(N);
    cash.grandtot = static_cast<double>(N);
    cashier_.insert_into_cashier(cash);

    AgentmoveRow m = agentLine(r, usn, "RF");
    m.agentid = receiver;
    // GenAccno holds the account number as text.
    m.GenAccno = std::to_string(f.toRefundAgency ? wholeOf(s.GenRFAccountGL, "GenRFAccountGL")
                                                 : agencyAccount(plan.AirAgentAccno, plan.AirAgentID, "AirAgentAccno"));
    m.XDate = refundDate;
    m.Credit = static_cast<double>(N);
    m.fare = static_cast<double>(-f.Fr);
    // grandtot carries the negated grand total, -250 in the example above.
    m.grandtot = static_cast<double>(-f.a.G);
    m.routex = routeJoined(plan.AirR);
    m.extracomm = 0.0;
    m.RFstatus = 1;
    m.penalty = static_cast<double>(f.Cx);
    m.Srvcode = 1;
    m.oldagentid = plan.AirAgentID;
    writeAgentmove(connection_, m);
}

}  // namespace varnok::posting
