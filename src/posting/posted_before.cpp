// The sales table's "posted before?" statements, as each posting step has always asked them.
#include "posting/posted_before.hpp"

namespace varnok::posting {
namespace {

// The three statements that take the ticket, one status and the carrier by the same names.
std::optional<db::Row> byStatus(db::Connection& c, std::string_view sql, std::string_view carrier,
                                std::string_view docno, std::string_view status) {
    db::Query q(c, sql);
    q.setText("X1", docno);
    q.setText("x2", status);
    q.setText("X3", carrier);
    return q.open();
}

}  // namespace

std::optional<db::Row> voidedBefore(db::Connection& c, std::string_view carrier, std::string_view docno) {
    return byStatus(c, "Select sn, docno, status From foreigntrans where docno= :X1 and status= :x2 and carrier= :X3",
                    carrier, docno, "VO");
}

std::optional<db::Row> soldOrExchanged(db::Connection& c, std::string_view carrier, std::string_view docno) {
    db::Query sale(c,
                   "Select sn, docno, status From foreigntrans where docno= :X1 and (status= :x2 or status= :x4 ) and "
                   "carrier= :X3");
    sale.setText("X1", docno);
    sale.setText("x2", "NW");
    sale.setText("x4", "EX");
    sale.setText("X3", carrier);
    return sale.open();
}

std::vector<db::Row> soldOrVoided(db::Connection& c, std::string_view carrier, std::string_view docno) {
    db::Query earlier(c, {"Select docno, status From foreigntrans where docno= :X1 and carrier= :X3 ",
                          "and (status= :voided or status= :sold)"});
    earlier.setText("X1", docno);
    earlier.setText("X3", carrier);
    earlier.setText("voided", "VO");
    earlier.setText("sold", "NW");
    return earlier.openAll();
}

std::optional<db::Row> exchangedBefore(db::Connection& c, std::string_view carrier, std::string_view docno) {
    return byStatus(c, "Select DOCNO From foreigntrans where  carrier= :x3 and status= :x2 and docno= :X1  ", carrier,
                    docno, "EX");
}

std::optional<db::Row> refundedBefore(db::Connection& c, std::string_view carrier, std::string_view docno) {
    return byStatus(c, "Select carrier, docno, status From foreigntrans where  carrier= :x3 and status= :x2 and docno= :X1  ",
                    carrier, docno, "RF");
}

bool foreignRowBefore(db::Connection& c, std::string_view carrier, std::string_view docno, std::string_view status) {
    db::Query before(c, {"Select Docno from foreigntrans",
                         "where srvscode=1 and carrier= :x1  and docno= :x2 and status= :x3"});
    before.setText("x1", carrier);
    before.setText("x2", docno);
    before.setText("x3", status);
    return before.open().has_value();
}

}  // namespace varnok::posting
