// tktdetails and persondetails rows.
#include "posting/details.hpp"

#include "core/tables.hpp"
#include "db/row_writer.hpp"

namespace varnok::posting {

// Builds the row column by column and inserts it once, at the end, on the caller's connection.
// Segment fields go in as text exactly as cut.
void SavetktDetails(db::Connection& connection, const std::string& airlineid, const std::string& tktno,
                    const std::string& tkstatus, const air::SegmentCut& s) {
    db::RowWriter w(core::tables::kTktdetails);
    w.text("airlineid", airlineid)
        .text("tktno", tktno)
        .text("tktstatus", tkstatus)
        .text("fairport", s.fairport)
        .text("transient", s.transient)
        .text("toairport", s.toairport)
        .text("fcity", s.fcity)
        .text("tocity", s.tocity)
        .text("carrier", s.carrier)
        .text("flightno", s.flightno)
        .text("fclass", s.fclass)
        .text("depdate", s.depdate)
        .text("deptime", s.deptime)
        .text("arrivedate", s.arrivedate)
        .text("arrivetime", s.arrivetime)
        .text("bstatus", s.bstatus)
        .text("bstatus2", s.bstatus2)
        .text("desc0", s.desc0)
        .text("airplane", s.airplane)
        .text("bagweight", s.bagweight);
    // What the record has no place for is written empty, as it always was.
    for (const char* blank : {"desc1", "bagcount", "Ticketype", "desc2", "desc3", "milage", "milefrom", "mileto"}) {
        w.text(blank, "");
    }
    w.insert(connection);
}

// The date goes through the writer's date column and every other field is text. The row is built
// and inserted in one expression.
void SavePersonDetails(db::Connection& connection, const PersonDetails& p) {
    db::RowWriter(core::tables::kPersondetails)
        .date("xdate", p.xDatex)
        .text("airlineid", p.xairlineid)
        .text("tktno", p.xtktno)
        .text("tktstatus", p.xtkstatus)
        .text("paxname", p.xpax)
        .text("passportno", p.xpassport)
        .text("fulladdress", p.xaddress)
        .text("email1", p.xmail1)
        .text("email2", p.xmail2)
        .text("email3", p.xmail3)
        .text("email4", p.xmail4)
        .text("tel1", p.xtel1)
        .text("mobile", p.xmobile)
        .text("routex", p.xroute)
        .text("opsign", p.xsign)
        .insert(connection);
}

}  // namespace varnok::posting
