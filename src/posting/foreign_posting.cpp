// FB2Click: one foreigntrans row per void, refund or new sale; an exchange zeroes the sale.
#include "posting/foreign_posting.hpp"

#include <cmath>

#include "db/query.hpp"
#include "posting/posting_internal.hpp"
#include "text/numbers.hpp"

namespace varnok::posting {

void ForeignPosting::post(const PostingHooks& hooks) {
    wrote_ = false;
    postInOneTransaction(connection_, pending_, channel_, [&] {
        if (hooks.first) hooks.first();
        postInTransaction();
    });
}

void ForeignPosting::postInTransaction() {
    air::ParsedTicket& t = state_.ticket;
    core::PostingValues& p = state_.posting;
    const core::CompanySettings& s = state_.settings;
    if (t.AirTktStatus.empty()) {
        t.AirAgentComm = "0";
        t.AirOfficeComm = "0";
        pending_.push_back(kWrongStatusMessage);
        return;
    }
    db::Query client(connection_, "Select Comp_Status, genaccno From agencies where agencyid = :x2");
    client.setText("X2", t.AirAgentID);
    bool active = true;
    if (const auto row = client.open()) {
        clientAccount_ = row->text("genaccno");
        // Here the flag means active; the full posting reads it the other way round.
        active = row->boolean("Comp_Status");
    } else {
        clientAccount_ = "0";
    }
    if (!active) {
        t.AirAgentID = core::kInactiveAgencyId;
        t.AirAgentName = lookups_.Get_AgencyName(core::kInactiveAgencyId);
        clientAccount_ = s.GenInactiveGLAccNo;
    }
    db::Query vendor(connection_, "Select glaccno From vendors where code = :x2");
    vendor.setInteger("X2", wholeOf(t.Aircarriercod, "Aircarriercod"));
    const auto airline = vendor.open();
    p.VendorGLAccno = airline ? airline->text("glaccno") : "0";

    db::Query before(connection_, {"Select Docno from foreigntrans",
                                   "where srvscode=1 and carrier= :x1  and docno= :x2 and status= :x3"});
    before.setText("x1", t.Aircarriercod);
    before.setText("x2", t.Airtktno);
    before.setText("x3", t.AirTktStatus);
    if (before.open()) return;
    state_.controls.Label6 = t.AirTktStatus + " = " + t.Aircarriercod + "-" + t.Airtktno;

    if (t.AirTktStatus == "VO" && t.AirFare == "0.000") {
        insertRow(true, false);
        return;
    }
    if (t.AirPaxAge.empty()) t.AirPaxAge = "ADT";
    if (t.AirPaxAge == "INF") t.AirAgentComm = "0.000";
    if (t.AirTktStatus == "EX" && t.AirtktPorElectronic == air::kElectronic) {
        t.AirAgentComm = "0.000";
        if (!t.airfo1.empty()) {
            if (t.AirPaxName.empty()) {
                t.AirAgentComm = "0";
                t.AirOfficeComm = "0";
                pending_.push_back(kWrongInputMessage);
                return;
            }
            if (s.GenisExZero == 0) {
                t.AirAgentComm = "0";
                t.AirOfficeComm = "0";
            }
            db::Query q(connection_, {"update foreigntrans set  ",
                                      " fcrvendprice= :x1, fcvendcvalue= :x1, fcvendcamount= :x1,fccompcvalue= :x1,"
                                      "fccompcamount= :x1, fcagentdvalue= :x1,fcagentdamount= :x1, ",
                                      "lccompcamount= :x1, lcagentdamount=:x1, description=:x2, vendtax= :x1,"
                                      "vdiscount= :x1, vdisvalue= :x1, Clientdue= :x1, status= :x7  ",
                                      "where srvscode=1 and carrier= :x8 and vendglaccno= :x4 and docno= :x5 and "
                                      "status= :x6"});
            q.setReal("x1", 0);
            q.setText("x2", "VIOD");
            q.setText("x4", p.VendorGLAccno);
            q.setText("x5", t.Airtktno);
            q.setText("x6", "NW");
            q.setText("x7", "VO");
            q.setText("x8", t.Aircarriercod);
            wrote_ = q.execute() > 0;
            t.AirAgentComm = "0.000";
        }
    }
    if (t.AirTktStatus == "RF") {
        if (t.AirPaxName.empty()) {
            t.AirAgentComm = "0";
            t.AirOfficeComm = "0";
            pending_.push_back("PaxName Not Exist in Refund AIR File # " + std::to_string(state_.file.NextairFile) +
                               "\r\n\r\nTicket No# " + t.Airtktno + " will not registered in sales");
            return;
        }
        insertRow(false, true);
    }
    if (t.AirTktStatus == "NW") {
        if (t.AirPaxName.empty()) {
            t.AirAgentComm = "0";
            t.AirOfficeComm = "0";
            pending_.push_back(kWrongInputMessage);
            return;
        }
        if (commissionOffLibya(t.AirRouts, wholeOf(t.Aircarriercod, "Aircarriercod"))) {
            t.AirAgentComm = "0";
            t.AirOfficeComm = "0";
        }
        insertRow(false, false);
    }
}

void ForeignPosting::insertRow(bool isVoid, bool isRefund) {
    const air::ParsedTicket& t = state_.ticket;
    const core::CompanySettings& s = state_.settings;
    const core::PostingValues& p = state_.posting;
    const char* third =
        isVoid ? "lccompcamount, lcagentdamount, clientdue, description, usersign, refno, vendtax,vdiscount,"
                 "vdiscountype,vdisvalue, carrier,isair, officeid ) "
               : "lccompcamount, lcagentdamount, clientdue, description, usersign, refno, vendtax,vdiscount,"
                 "vdiscountype,vdisvalue, carrier, isair, Officeid, fmcomm ) ";
    const char* values =
        isVoid ? " values (:x0,:x1,:x2,:x3,:x4,:x5, :x6, :x7,:x8, :x9, :x10, :x11,:x12, :x13,:x14,:x15,:x16,:x17, "
                 ":x18,:x19,:x20,:x21, :x22,:x23,:x24,:x25,:x26, :x27, :x28, :x29, :x30, :x31, :x32,:x33, :x34, :x35, "
                 ":x38)"
               : " values (:x0,:x1,:x2,:x3,:x4,:x5, :x6, :x7,:x8, :x9, :x10, :x11,:x12, :x13,:x14,:x15,:x16,:x17, "
                 ":x18,:x19,:x20,:x21, :x22,:x23,:x24,:x25,:x26, :x27, :x28, :x29, :x30, :x31, :x32,:x33, :x34, :x35, "
                 ":x38, :x39)";
    db::Query q(connection_, {"insert into foreigntrans (tr, xdate,vendglaccno,clientglaccno,srvscode,docno,status,"
                              "paxage,Paxname,xfrom, xto, remarks, xcurr, xrate, ",
                              " fcrvendprice, fcvendctype, fcvendcvalue,fcvendcamount,fccompctype,fccompcvalue,"
                              "fccompcamount,fcagentdtype,fcagentdvalue,fcagentdamount, ",
                              third, values});
    const std::string client = isRefund && !s.GenRFAccount.empty() ? s.GenRFAccountGL : clientAccount_;
    const text::Date from =
        dateOf(isVoid ? t.AirEventDate : t.AirFlightDate, isVoid ? "AirEventDate" : "AirFlightDate");
    q.setInteger("x0", wholeOf(t.GenTr, "GenTr"));
    q.setDate("x1", dateOf(isVoid ? t.AirEventDate : t.AirIssueDate, isVoid ? "AirEventDate" : "AirIssueDate"));
    q.setInteger("x2", wholeOf(p.VendorGLAccno, "VendorGLAccno"));
    q.setInteger("x3", wholeOf(client, "ClientGLAccNo"));
    q.setText("x4", "1");
    q.setText("x5", t.Airtktno);
    q.setText("x6", isRefund ? std::string("RF") : t.AirTktStatus);
    q.setText("x7", t.AirPaxAge);
    q.setText("x8", t.AirPaxName);
    q.setDate("x9", from);
    q.setDate("x10", from.addDays(364));
    q.setText("x11", t.AirRemarks);
    q.setText("x12", kLocalCurrency);
    q.setReal("x13", 1);
    q.setInteger("x15", 0);
    q.setReal("x16", 0);
    q.setReal("x17", 0);
    q.setInteger("x18", 1);
    q.setInteger("x21", 1);
    q.setReal("x24", 0);
    q.setReal("x25", 0);
    q.setText("x27", "Ticket");
    q.setText("x28", t.AirPNRIssueSign);
    q.setText("x29", t.AirPNR);
    q.setInteger("x32", 1);
    q.setText("x34", t.Aircarriercod);
    q.setInteger("x35", 1);
    q.setInteger("x38", t.GenOfficeID);
    if (isVoid) {
        for (const char* zero : {"x14", "x19", "x20", "x22", "x23", "x26", "x30", "x31", "x33"}) q.setReal(zero, 0);
    } else {
        const long double A = amountOf(t.AirAgentComm, "AirAgentComm");
        const long double O = amountOf(t.AirOfficeComm, "AirOfficeComm");
        const long double G = amountOf(t.AirGrandTOT, "AirGrandTOT");
        q.setReal("x19", static_cast<double>(A + O));
        q.setReal("x22", static_cast<double>(A));
        q.setReal("x31", static_cast<double>(A + O));
        // A sale without an FM line has no commission percentage: 0, as the full posting takes
        // it, rather than a conversion error that would leave the ticket out of the books.
        q.setReal("x39", t.AirFMComm.empty() ? 0.0 : static_cast<double>(amountOf(t.AirFMComm, "AirFMComm")));
        if (isRefund) {
            const long double Fr = amountOf(t.AirFarerefund, "AirFarerefund");
            q.setReal("x14", static_cast<double>(-Fr));
            q.setReal("x20", static_cast<double>(amountOf(t.AirFMFixAmount, "AirFMFixAmount")));
            q.setReal("x23", static_cast<double>(A * Fr / 100));
            q.setReal("x26", static_cast<double>(G + Fr * A / 100));
            q.setReal("x30", static_cast<double>(-amountOf(t.AirTaxRefund, "AirTaxRefund")));
            q.setReal("x33", static_cast<double>(-Fr * (A + O) / 100));
        } else {
            const long double F = amountOf(t.AirFare, "AirFare");
            q.setReal("x14", static_cast<double>(F));
            q.setReal("x20", t.GenFeeNW + t.GenFeeEX);
            q.setReal("x23", static_cast<double>(A * F / 100));
            q.setReal("x26", static_cast<double>(G + t.GenFeeNW - F * A / 100));
            q.setReal("x30", static_cast<double>(amountOf(t.AirTOTAX, "AirTOTAX")));
            q.setReal("x33", static_cast<double>(F * (A + O) / 100));
        }
    }
    q.execute();
    wrote_ = true;
}

}  // namespace varnok::posting
