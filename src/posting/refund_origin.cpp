// The refund's lookups: the sale it undoes and the agency it is booked to.
#include "posting/refund_origin.hpp"

#include <optional>

#include "air/extraction.hpp"
#include "db/query.hpp"
#include "posting/ticket_rows.hpp"

namespace varnok::posting {

namespace {

// The ticket's sale in the books, with its route cells. The two statements differ only in
// the status they ask for.
std::optional<db::Row> saleInTheBooks(db::Connection& connection, const air::ParsedTicket& t, bool onlyNewSales) {
    // Only a new sale counts for the foreign-transaction reader. The table is named in lower
    // case: a Linux server compares table names with their case.
    db::Query sales = onlyNewSales
                          ? db::Query(connection,
                                      {"Select b.r1, b.r2, b.r3, b.r4, b.r5, b.r6, b.r7, b.r8, b.r9, b.r10, b.r11, b.r12, "
                                       "a.clientglaccno,a.description ,b.tktype ",
                                       " from foreigntrans a ", "inner join foredetails b on a.sn=b.usn",
                                       "where a.srvscode= :srvscode and a.carrier= :carrier and a.status= :status and a.docno= :docno "})
                          : db::Query(connection,
                                      {"Select b.r1, b.r2, b.r3, b.r4, b.r5, b.r6, b.r7, b.r8, b.r9, b.r10, b.r11, b.r12, "
                                       "a.clientglaccno,a.description, b.tktype ",
                                       " from foreigntrans a ", "inner join foredetails b on a.sn=b.usn",
                                       "where a.srvscode= :srvscode and a.carrier= :carrier and  a.docno= :docno "});
    sales.setInteger("srvscode", 1);
    sales.setText("carrier", t.Aircarriercod);
    if (onlyNewSales) sales.setText("status", "NW");
    sales.setText("docno", t.Airtktno);
    return sales.open();
}

}  // namespace

void takeRefundOrigin(db::Connection& connection, const air::ParsedTicket& t, core::PostingPlan& plan,
                      bool onlyNewSales) {
    db::Query history(
        connection,
        {"Select Agentid, tktype, frx,tox1,tox2,tox3,tox4,tox5,tox6,tox7,tox8,tox9,tox10,tox11, clientglaccno, ",
         "Concat(frx,tox1,tox2,tox3,tox4,tox5,tox6,tox7,tox8,tox9,tox10,tox11) as routex ",
         "From tkthistory where tktno= :tktno and airlineid= :airlineid"});
    history.setText("tktno", t.Airtktno);
    history.setInteger("airlineid", t.carrier());
    if (const auto row = history.open()) {
        plan.AirAgentID = row->text("agentid");
        plan.AirAgentAccno = row->text("clientglaccno");
        plan.AirIssueType = row->text("tktype");
        plan.AirtktPorElectronic = air::kElectronic;
        plan.AirRouteSE = row->text("routex");
        plan.AirR[0] = row->text("Frx");
        for (std::size_t i = 1; i < plan.AirR.size(); ++i) plan.AirR[i] = row->text("tox" + std::to_string(i));
    } else {
        const auto sale = saleInTheBooks(connection, t, onlyNewSales);
        if (sale) {
            plan.AirAgentAccno = sale->text("clientglaccno");
            plan.AirIssueType = sale->text("tktype");
            plan.AirtktPorElectronic = air::kElectronic;
            plan.AirRouteSE = sale->text("description");
            for (std::size_t i = 0; i < plan.AirR.size(); ++i) plan.AirR[i] = sale->text("r" + std::to_string(i + 1));
        } else {
            plan.AirAgentID = core::kNoAgencyId;
            plan.AirtktPorElectronic = air::kElectronic;
            plan.AirIssueType = air::kDomestic;
        }
    }
}

void takeRefundAgency(const core::CompanySettings& settings, core::TicketRows& rows, db::Connection& connection,
                      core::PostingPlan& plan) {
    db::Query byAccount(connection, "Select agencyid, Agency, genaccno from agencies where  genaccno= :genaccno");
    byAccount.setText("genaccno", plan.AirAgentAccno);
    if (const auto agency = byAccount.open()) {
        plan.AirAgentAccno = agency->text("genaccno");
        plan.AirAgentName = agency->text("Agency");
        // The agency that owns the account sold the ticket: book the refund to it throughout.
        plan.AirAgentID = agency->text("agencyid");
    } else {
        plan.AirAgentID = core::kNoAgencyId;
        plan.AirAgentAccno = settings.GenNOFTGLAccNo;
        // Its own name, not the one the previous ticket left.
        const auto none = agencyRowByText(rows, connection, core::kNoAgencyId);
        plan.AirAgentName = none ? none->Agency : "";
    }
}

}  // namespace varnok::posting
