// The writers of the rows the postings write.
#include "posting/writers.hpp"

#include "core/tables.hpp"
#include "db/query.hpp"
#include "db/row_writer.hpp"

namespace varnok::posting {

// Each chained call pairs a column name with the row's field, with the type the field carries
// (integer, text, real or date).
int writeForeigntrans(db::Connection& c, const ForeigntransRow& r) {
    db::RowWriter w(core::tables::kForeigntrans);
    w.integer("tr", r.tr)
        .date("xdate", r.xdate)
        .integer("vendglaccno", r.vendglaccno)
        .integer("clientglaccno", r.clientglaccno)
        .text("srvscode", r.srvscode)
        .text("docno", r.docno)
        .text("status", r.status)
        .text("paxage", r.paxage)
        .text("Paxname", r.Paxname)
        .date("xfrom", r.xfrom)
        .date("xto", r.xto)
        .text("remarks", r.remarks)
        .text("xcurr", r.xcurr)
        .real("xrate", r.xrate)
        .real("fcrvendprice", r.fcrvendprice)
        .integer("fcvendctype", r.fcvendctype)
        .real("fcvendcvalue", r.fcvendcvalue)
        .real("fcvendcamount", r.fcvendcamount)
        .integer("fccompctype", r.fccompctype)
        .real("fccompcvalue", r.fccompcvalue)
        .real("fccompcamount", r.fccompcamount)
        .integer("fcagentdtype", r.fcagentdtype)
        .real("fcagentdvalue", r.fcagentdvalue)
        .real("fcagentdamount", r.fcagentdamount)
        .real("lccompcamount", r.lccompcamount)
        .real("lcagentdamount", r.lcagentdamount)
        .real("clientdue", r.clientdue)
        .text("description", r.description)
        .text("usersign", r.usersign)
        .text("refno", r.refno)
        .real("vendtax", r.vendtax)
        .real("vdiscount", r.vdiscount)
        .integer("vdiscountype", r.vdiscountype)
        .real("vdisvalue", r.vdisvalue)
        .text("carrier", r.carrier)
        .integer("isair", r.isair)
        .text("salecurr", r.salecurr)
        .real("saleaddamount", r.saleaddamount)
        .integer("officeid", r.officeid)
        .real("fmcomm", r.fmcomm)
        .integer("seqsn", r.seqsn)
        .text("exchangetkt", r.exchangetkt);
    // The insert id is returned as the row's sn, which the details row of the same ticket carries
    // as usn (the refund lookup joins sn to usn).
    return static_cast<int>(w.insert(c));
}

// cp and penalty are optional fields, unlike the fixed tax amounts beside them.
void writeForetax(db::Connection& c, const ForetaxRow& r) {
    db::RowWriter w(core::tables::kForetax);
    w.integer("usn", r.usn)
        .text("airlineid", r.airlineid)
        .text("docno", r.docno)
        .text("Status", r.Status)
        .real("wv", r.wv)
        .real("yr", r.yr)
        .real("yq", r.yq)
        .real("libya", r.libya)
        .real("xt", r.xt)
        .real("cp", r.cp)
        .real("penalty", r.penalty)
        .real("fare", r.fare)
        .integer("seqsn", r.seqsn);
    // The taxes row's own id is not needed, so the insert's result is dropped.
    w.insert(c);
}

void writeForedetails(db::Connection& c, const ForedetailsRow& r) {
    db::RowWriter w(core::tables::kForedetails);
    // The header columns come first, then the route cells, then the ticket type, class, flight and
    // serial.
    w.integer("usn", r.usn).text("airlineid", r.airlineid).text("docno", r.docno).text("Status", r.Status);
    // Cell r[0] goes to column "r1", r[i] to "r" followed by i+1, the same names the refund lookup
    // reads back into the route.
    for (std::size_t i = 0; i < r.r.size(); ++i) w.text("r" + std::to_string(i + 1), r.r[i]);
    w.integer("tktype", r.tktype)
        .text("tktclass", r.tktclass)
        .text("flightno", r.flightno)
        .integer("papertkt", r.papertkt)
        .integer("seqsn", r.seqsn);
    w.insert(c);
}

// A line of the airline's statement; every field is written as given, with no values derived here.
void writeVendorstatment(db::Connection& c, const VendorstatmentRow& r) {
    db::RowWriter w(core::tables::kVendorstatment);
    w.integer("vendorid", r.vendorid)
        .integer("Agentid", r.Agentid)
        .integer("airlineid", r.airlineid)
        .integer("srvstype", r.srvstype)
        .date("XDate", r.XDate)
        .text("Docno", r.Docno)
        .integer("invoiceno", r.invoiceno)
        .text("status", r.status)
        .real("Debit", r.Debit)
        .real("Credit", r.Credit)
        .real("Balance", r.Balance)
        .text("Description", r.Description)
        .text("xcurr", r.xcurr)
        .real("xrate", r.xrate)
        .real("amount", r.amount)
        .integer("usn", r.usn)
        .integer("officeid", r.officeid)
        .integer("seqsn", r.seqsn);
    w.insert(c);
}

// Optional fields such as xcurr, penalty and RFstatus sit in the same chain as the plain ones.
void writeAgentmove(db::Connection& c, const AgentmoveRow& r) {
    db::RowWriter w(core::tables::kAgentmove);
    w.integer("agentid", r.agentid)
        .text("GenAccno", r.GenAccno)
        .date("XDate", r.XDate)
        .text("Docno", r.Docno)
        .text("Orderno", r.Orderno)
        .real("PrcComm", r.PrcComm)
        .real("MonyComm", r.MonyComm)
        .real("Debit", r.Debit)
        .real("Credit", r.Credit)
        .real("Balance", r.Balance)
        .text("Remarks", r.Remarks)
        .integer("OpID", r.OpID)
        .integer("GenCompID", r.GenCompID)
        .integer("GenOfficeID", r.GenOfficeID)
        .text("Status", r.Status)
        .text("Paxage", r.Paxage)
        .text("exchangetkt", r.exchangetkt)
        .real("fare", r.fare)
        .real("grandtot", r.grandtot)
        .text("paxname", r.paxname)
        .text("routex", r.routex)
        .text("airlineid", r.airlineid)
        .real("exchangeamount", r.exchangeamount)
        .real("extracomm", r.extracomm)
        .integer("RFstatus", r.RFstatus)
        .real("penalty", r.penalty)
        .integer("Srvcode", r.Srvcode)
        .text("tr", r.tr)
        .integer("usn", r.usn)
        .text("oldagentid", r.oldagentid)
        .integer("seqsn", r.seqsn)
        .text("xcurr", r.xcurr);
    w.insert(c);
}

// One update empties the sale's amounts and marks it voided, and only rows still in sold status
// "NW" match, so voiding the same ticket twice changes no row the second time and returns 0.
std::uint64_t voidSale(db::Connection& c, std::string_view carrier, std::string_view docno,
                       std::string_view vendorAccount, bool alsoSaleAddAmount) {
    db::Query q(c, {"update foreigntrans set fcrvendprice= :zero, fcvendcvalue= :zero, fcvendcamount= :zero, ",
                    "fccompcvalue= :zero, fccompcamount= :zero, fcagentdvalue= :zero, fcagentdamount= :zero, ",
                    "lccompcamount= :zero, lcagentdamount= :zero, ", alsoSaleAddAmount ? "saleaddamount= :zero, " : "",
                    "description= :description, vendtax= :zero, vdiscount= :zero, vdisvalue= :zero, ",
                    "Clientdue= :zero, status= :voided ",
                    "where srvscode=1 and carrier= :carrier and vendglaccno= :vendglaccno and docno= :docno and ",
                    "status= :sold"});
    // A single bound zero serves every amount the set clause empties.
    q.setReal("zero", 0);
    q.setText("description", "VIOD");
    q.setText("voided", "VO");
    q.setText("carrier", carrier);
    q.setText("vendglaccno", vendorAccount);
    q.setText("docno", docno);
    q.setText("sold", "NW");
    // Returns the number of sales rows changed, which is 0 when no matching sold row is left.
    return q.execute();
}

// The vendor account is an integer here, unlike the text account voidSale takes. The status filter
// is added to the statement only when a status is given.
void voidVendorLines(db::Connection& c, int vendorAccount, std::string_view docno,
                     const std::optional<std::string>& status, bool zeroDebit) {
    db::Query q(c,
                {"Update vendorstatment Set status= :voided, ", zeroDebit ? "Debit= 0, " : "",
                 "Credit= 0, amount=0, xrate=1, Description= :description ",
                 "where srvstype=1 and vendorid= :vendorid and docno= :docno", status ? " and status= :status" : ""});
    q.setText("voided", "VO");
    q.setText("description", "VOID");
    q.setInteger("vendorid", vendorAccount);
    q.setText("docno", docno);
    // Bound only when the clause above added :status, so the statement and its parameters stay in
    // step.
    if (status) q.setText("status", *status);
    q.execute();
}

}  // namespace varnok::posting
