// tktdetails and persondetails rows.
#include "posting/details.hpp"

#include "db/query.hpp"

namespace varnok::posting {

void SavetktDetails(db::Connection& connection, const std::string& airlineid, const std::string& tktno,
                    const std::string& tkstatus, const air::SegmentCut& s) {
    db::Query q(connection, {"insert into tktdetails (airlineid, tktno, tktstatus, fairport, transient, toairport, "
                             "fcity,tocity,carrier,flightno,fclass,depdate,deptime, ",
                             "arrivedate, arrivetime, bstatus, bstatus2, desc0, airplane, bagweight, desc1, "
                             "bagcount,Ticketype, desc2, desc3,milage, milefrom, mileto ) ",
                             " values(:x1,:x2,:x3,:x4,:x5,:x6,:x7,:x8,:x9,:x10,:x11,:x12,:x13,:x14,:x15,:x16,:x17,"
                             ":x18,:x19,:x20,:x21,:x22,:x23,:x24,:x25,:x26,:x27,:x28)"});
    const std::string values[] = {airlineid,  tktno,        tkstatus,     s.fairport, s.transient, s.toairport,
                                  s.fcity,    s.tocity,     s.carrier,    s.flightno, s.fclass,    s.depdate,
                                  s.deptime,  s.arrivedate, s.arrivetime, s.bstatus,  s.bstatus2,  s.desc0,
                                  s.airplane, s.bagweight,  "",           "",         "",          "",
                                  "",         "",           "",           ""};
    for (std::size_t i = 0; i < std::size(values); ++i) q.setText("x" + std::to_string(i + 1), values[i]);
    q.execute();
}

void SavePersonDetails(db::Connection& connection, const PersonDetails& p) {
    db::Query q(connection, {"insert into persondetails (xdate, airlineid, tktno, tktstatus, paxname, passportno, "
                             "fulladdress, ",
                             "email1, email2, email3, email4, tel1, mobile, routex, opsign) ",
                             " values(:x1,:x2,:x3,:x4,:x5,:x6,:x7,:x8,:x9,:x10,:x11,:x12,:x13,:x14,:x15)"});
    q.setDate("x1", p.xDatex);
    const std::string values[] = {p.xairlineid, p.xtktno, p.xtkstatus, p.xpax,  p.xpassport, p.xaddress, p.xmail1,
                                  p.xmail2,     p.xmail3, p.xmail4,    p.xtel1, p.xmobile,   p.xroute,   p.xsign};
    for (std::size_t i = 0; i < std::size(values); ++i) q.setText("x" + std::to_string(i + 2), values[i]);
    q.execute();
}

}  // namespace varnok::posting
