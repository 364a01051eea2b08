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
                                       "where a.srvscode= :x1 and a.carrier= :x2 and a.status= :x3 and a.docno= :x4 "})
                          : db::Query(connection,
                                      {"Select b.r1, b.r2, b.r3, b.r4, b.r5, b.r6, b.r7, b.r8, b.r9, b.r10, b.r11, b.r12, "
                                       "a.clientglaccno,a.description, b.tktype ",
                                       " from foreigntrans a ", "inner join foredetails b on a.sn=b.usn",
                                       "where a.srvscode= :x1 and a.carrier= :x2 and  a.docno= :x4 "});
    sales.setInteger("x1", 1);
    sales.setText("x2", t.Aircarriercod);
    if (onlyNewSales) sales.setText("x3", "NW");
    sales.setText("x4", t.Airtktno);
    return sales.open();
}

}  // namespace

void takeRefundOrigin(db::Connection& connection, air::ParsedTicket& t, bool onlyNewSales) {
    db::Query history(
        connection,
        {"Select Agentid, tktype, frx,tox1,tox2,tox3,tox4,tox5,tox6,tox7,tox8,tox9,tox10,tox11, clientglaccno, ",
         "Concat(frx,tox1,tox2,tox3,tox4,tox5,tox6,tox7,tox8,tox9,tox10,tox11) as routex ",
         "From tkthistory where tktno= :x1 and airlineid= :x2"});
    history.setText("x1", t.Airtktno);
    history.setInteger("x2", air::wholeNumberOf(t.Aircarriercod, "Aircarriercod"));
    if (const auto row = history.open()) {
        t.AirAgentID = row->text("agentid");
        t.AirAgentAccno = row->text("clientglaccno");
        t.AirIssueType = row->text("tktype");
        t.AirtktPorElectronic = air::kElectronic;
        t.AirRouteSE = row->text("routex");
        t.AirR[0] = row->text("Frx");
        for (std::size_t i = 1; i < t.AirR.size(); ++i) t.AirR[i] = row->text("tox" + std::to_string(i));
    } else {
        const auto sale = saleInTheBooks(connection, t, onlyNewSales);
        if (sale) {
            t.AirAgentAccno = sale->text("clientglaccno");
            t.AirIssueType = sale->text("tktype");
            t.AirtktPorElectronic = air::kElectronic;
            t.AirRouteSE = sale->text("description");
            for (std::size_t i = 0; i < t.AirR.size(); ++i) t.AirR[i] = sale->text("r" + std::to_string(i + 1));
        } else {
            t.AirAgentID = core::kNoAgencyId;
            t.AirtktPorElectronic = air::kElectronic;
            t.AirIssueType = air::kDomestic;
        }
    }
}

void takeRefundAgency(core::ReaderState& state, db::Connection& connection, air::ParsedTicket& t) {
    db::Query byAccount(connection, "Select agencyid, Agency, genaccno from agencies where  genaccno= :x2");
    byAccount.setText("x2", t.AirAgentAccno);
    if (const auto agency = byAccount.open()) {
        t.AirAgentAccno = agency->text("genaccno");
        t.AirAgentName = agency->text("Agency");
        // The agency that owns the account sold the ticket: book the refund to it throughout.
        t.AirAgentID = agency->text("agencyid");
    } else {
        t.AirAgentID = core::kNoAgencyId;
        t.AirAgentAccno = state.settings.GenNOFTGLAccNo;
        // Its own name, not the one the previous ticket left.
        const auto none = agencyRowByText(state, connection, core::kNoAgencyId);
        t.AirAgentName = none ? none->Agency : "";
    }
}

}  // namespace varnok::posting
