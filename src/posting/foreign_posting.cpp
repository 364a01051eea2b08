// FB2Click: one foreigntrans row per void, refund or new sale; an exchange zeroes the sale.
#include "posting/foreign_posting.hpp"

#include <cmath>

#include "db/query.hpp"
#include "posting/posted_before.hpp"
#include "posting/posting_internal.hpp"
#include "posting/ticket_rows.hpp"
#include "text/numbers.hpp"

namespace varnok::posting {

// Settles the client account and the vendor account first, then skips tickets already posted with
// this status. Otherwise it writes at most one foreigntrans row: a void, a refund or a new sale.
// An electronic exchange only zeroes the earlier sale.
void ForeignPosting::writeRows() {
    core::PostingPlan& plan = plan_;
    const air::ParsedTicket& t = state_.ticket;
    PostingWork& p = work_;
    const core::CompanySettings& s = state_.settings;
    // Without a status nothing is written; the commission texts are zeroed and the operator is
    // told.
    if (t.AirTktStatus.empty()) {
        zeroCommissionTexts(plan);
        tell(kWrongStatusMessage);
        return;
    }
    bool active = true;
    if (const auto client = agencyRowByText(rows_, connection_, plan.AirAgentID)) {
        clientAccount_ = client->genaccno;
        // Here the flag means active; the full posting reads it the other way round.
        active = client->Comp_Status;
    } else {
        // An unlisted agency gets client account "0". That is not blank, so agencyAccount accepts
        // it later.
        clientAccount_ = "0";
    }
    // An inactive agency is replaced in the plan by the inactive-agency id, its name, and its
    // account when listed. The client account becomes the settings' inactive GL account.
    if (!active) {
        plan.AirAgentID = core::kInactiveAgencyId;
        const AgencyName inactive = lookups_.agencyName(core::kInactiveAgencyId);  // Get_AgencyName
        plan.AirAgentName = inactive.name;
        if (inactive.account) plan.AirAgentGenAccNo = *inactive.account;
        clientAccount_ = s.GenInactiveGLAccNo;
    }
    const auto& airline = vendorRow(rows_, connection_, t.carrier());
    p.VendorGLAccno = airline ? airline->glaccno : "0";

    // A row with this carrier, ticket and status already present ends the posting before reached_
    // is set, so rereading a file adds no second row.
    if (foreignRowBefore(connection_, t.Aircarriercod, t.Airtktno, t.AirTktStatus)) return;
    reached_ = t.AirTktStatus + " = " + t.carrierTicket();

    // A void whose fare is written exactly "0.000" becomes one row with no amounts, dated by the
    // event date.
    if (t.AirTktStatus == "VO" && t.AirFare.written() == "0.000") {
        insertRow(true, false);
        return;
    }
    // A missing passenger age reads as adult. An infant's agent rate is "0.000".
    if (plan.AirPaxAge.empty()) plan.AirPaxAge = "ADT";
    if (plan.AirPaxAge == "INF") plan.AirAgentComm = air::Rate::of(0, "0.000");
    // An electronic exchange pays the agent nothing. With an airfo1 line it needs a passenger
    // name, zeroes the commission texts unless GenisExZero is set, and zeroes the earlier sale. No
    // row is written for the exchange itself, and wrote_ is set only when voidSale reports rows.
    if (t.AirTktStatus == "EX" && plan.AirtktPorElectronic == air::kElectronic) {
        plan.AirAgentComm = air::Rate::of(0, "0.000");
        if (!t.airfo1.empty()) {
            if (t.AirPaxName.empty()) {
                zeroCommissionTexts(plan);
                tell(kWrongInputMessage);
                return;
            }
            if (s.GenisExZero == 0) {
                zeroCommissionTexts(plan);
            }
            wrote_ = voidSale(connection_, t.Aircarriercod, t.Airtktno, p.VendorGLAccno, false) > 0;
            plan.AirAgentComm = air::Rate::of(0, "0.000");
        }
    }
    // A refund without a passenger name is refused with the file number in the message. Otherwise
    // one RF row is written.
    if (t.AirTktStatus == "RF") {
        if (t.AirPaxName.empty()) {
            zeroCommissionTexts(plan);
            tell("PaxName Not Exist in Refund AIR File # " + std::to_string(state_.file.NextairFile) +
                 "\r\n\r\nTicket No# " + t.Airtktno + " will not registered in sales");
            return;
        }
        insertRow(false, true);
    }
    if (t.AirTktStatus == "NW") {
        if (t.AirPaxName.empty()) {
            zeroCommissionTexts(plan);
            tell(kWrongInputMessage);
            return;
        }
        // On the two airlines' routes that miss every home airport, the commission texts are
        // zeroed before the sale row.
        if (commissionOffHome(t.AirRouts, t.carrier(), state_.books.localAirports)) {
            zeroCommissionTexts(plan);
        }
        insertRow(false, false);
    }
}

// Refunds go to GenRFAccountGL when a refund account is configured; everything else goes to the
// client account settled in writeRows. Voids take the event date as both date and start; other
// rows take the issue and flight dates. Every row ends 364 days after its start.
void ForeignPosting::insertRow(bool isVoid, bool isRefund) {
    core::PostingPlan& plan = plan_;
    const air::ParsedTicket& t = state_.ticket;
    const core::CompanySettings& s = state_.settings;
    const PostingWork& p = work_;
    const std::string client = isRefund && !s.GenRFAccount.empty() ? s.GenRFAccountGL : clientAccount_;
    ForeigntransRow r;
    r.tr = wholeOf(plan.GenTr, "GenTr");
    r.xdate = t.date(isVoid ? t.AirEventDate : t.AirIssueDate, isVoid ? "AirEventDate" : "AirIssueDate");
    r.vendglaccno = wholeOf(p.VendorGLAccno, "VendorGLAccno");
    r.clientglaccno = agencyAccount(client, plan.AirAgentID, "ClientGLAccNo");
    r.docno = t.Airtktno;
    r.status = isRefund ? std::string("RF") : t.AirTktStatus;
    r.paxage = plan.AirPaxAge;
    r.Paxname = t.AirPaxName;
    r.xfrom = t.date(isVoid ? t.AirEventDate : t.AirFlightDate, isVoid ? "AirEventDate" : "AirFlightDate");
    r.xto = r.xfrom.addDays(364);
    r.remarks = t.AirRemarks;
    r.xcurr = state_.books.currency;
    r.fccompctype = 1;
    r.fcagentdtype = 1;
    r.description = "Ticket";
    r.usersign = t.AirPNRIssueSign;
    r.refno = t.AirPNR;
    r.carrier = t.Aircarriercod;
    r.officeid = plan.GenOfficeID;
    // The foreign-transaction book has no sale currency, added amount or serial number.
    r.salecurr.reset();
    r.saleaddamount.reset();
    r.seqsn.reset();
    r.fmcomm.reset();
    // Void rows keep the row's default amounts. A and O are percentages of the fare. For example,
    // fare 1000, A 5, O 2, total 1200 and NW fee 10 give an agent amount of 50, a client due of
    // 1160 and a discount of 70.
    if (!isVoid) {
        const long double A = valueOf(plan.AirAgentComm, "AirAgentComm");
        const long double O = valueOf(plan.AirOfficeComm, "AirOfficeComm");
        const long double G = valueOf(t.AirGrandTOT, "AirGrandTOT");
        r.fccompcvalue = static_cast<double>(A + O);
        r.fcagentdvalue = static_cast<double>(A);
        r.vdiscount = static_cast<double>(A + O);
        // A sale without an FM line has no commission percentage: 0, as the full posting takes
        // it, rather than a conversion error that would leave the ticket out of the books.
        r.fmcomm = plan.AirFMComm.empty() ? 0.0 : static_cast<double>(valueOf(plan.AirFMComm, "AirFMComm"));
        if (isRefund) {
            // Refund amounts are negative on the vendor side. For example, a refund of 800 with A
            // 5 and O 2 gives a vendor price of -800, an agent amount of 40, a discount of -56,
            // and a client due of the grand total plus 40.
            const long double Fr = valueOf(t.AirFarerefund, "AirFarerefund");
            r.fcrvendprice = static_cast<double>(-Fr);
            r.fccompcamount = static_cast<double>(valueOf(plan.AirFMFixAmount, "AirFMFixAmount"));
            r.fcagentdamount = static_cast<double>(A * Fr / 100);
            r.clientdue = static_cast<double>(G + Fr * A / 100);
            r.vendtax = static_cast<double>(-valueOf(t.AirTaxRefund, "AirTaxRefund"));
            r.vdisvalue = static_cast<double>(-Fr * (A + O) / 100);
        } else {
            const long double F = valueOf(t.AirFare, "AirFare");
            r.fcrvendprice = static_cast<double>(F);
            // The company amount of a sale is the sum of both fees, NW and EX.
            r.fccompcamount = t.GenFeeNW + t.GenFeeEX;
            r.fcagentdamount = static_cast<double>(A * F / 100);
            r.clientdue = static_cast<double>(G + t.GenFeeNW - F * A / 100);
            r.vendtax = static_cast<double>(valueOf(t.AirTOTAX, "AirTOTAX"));
            r.vdisvalue = static_cast<double>(F * (A + O) / 100);
        }
    }
    // The serial number writeForeigntrans returns is not kept here.
    writeForeigntrans(connection_, r);
    wrote_ = true;
}

}  // namespace varnok::posting
