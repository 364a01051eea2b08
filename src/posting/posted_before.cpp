// The sales table's "posted before?" statements, as each posting step has always asked them.
#include "posting/posted_before.hpp"

namespace varnok::posting {
namespace {

// The three statements that take the ticket, one status and the carrier by the same names.
std::optional<db::Row> byStatus(db::Connection& c, std::string_view sql, std::string_view carrier,
                                std::string_view docno, std::string_view status) {
    // The statement must use exactly the names docno, status and carrier, since all three are
    // bound by name. The result is a row when the statement finds one, else none.
    db::Query q(c, sql);
    q.setText("docno", docno);
    q.setText("status", status);
    q.setText("carrier", carrier);
    return q.open();
}

}  // namespace

// Looks for a VO row of this carrier and ticket.
std::optional<db::Row> voidedBefore(db::Connection& c, std::string_view carrier, std::string_view docno) {
    return byStatus(
        c, "Select sn, docno, status From foreigntrans where docno= :docno and status= :status and carrier= :carrier",
        carrier, docno, "VO");
}

// One statement covers both the new sale and the exchange through two status names. Either status
// found yields a row; which one shows in its status column.
std::optional<db::Row> soldOrExchanged(db::Connection& c, std::string_view carrier, std::string_view docno) {
    db::Query sale(
        c,
        "Select sn, docno, status From foreigntrans where docno= :docno and (status= :sold or status= :exchanged ) and "
        "carrier= :carrier");
    sale.setText("docno", docno);
    sale.setText("sold", "NW");
    sale.setText("exchanged", "EX");
    sale.setText("carrier", carrier);
    return sale.open();
}

// Returns every NW or VO row of the ticket, so the caller tells a sale from a void by each row's
// status.
std::vector<db::Row> soldOrVoided(db::Connection& c, std::string_view carrier, std::string_view docno) {
    db::Query earlier(c, {"Select docno, status From foreigntrans where docno= :docno and carrier= :carrier ",
                          "and (status= :voided or status= :sold)"});
    earlier.setText("docno", docno);
    earlier.setText("carrier", carrier);
    earlier.setText("voided", "VO");
    earlier.setText("sold", "NW");
    return earlier.openAll();
}

// Only DOCNO is selected, so callers can test presence alone.
std::optional<db::Row> exchangedBefore(db::Connection& c, std::string_view carrier, std::string_view docno) {
    return byStatus(c,
                    "Select DOCNO From foreigntrans where  carrier= :carrier and status= :status and docno= :docno  ",
                    carrier, docno, "EX");
}

// Looks for an RF row of this carrier and ticket.
std::optional<db::Row> refundedBefore(db::Connection& c, std::string_view carrier, std::string_view docno) {
    return byStatus(c,
                    "Select carrier, docno, status From foreigntrans where  carrier= :carrier and status= :status and "
                    "docno= :docno  ",
                    carrier, docno, "RF");
}

// Only rows with srvscode 1 count. Any status the caller passes is matched exactly, and presence
// alone is returned.
bool foreignRowBefore(db::Connection& c, std::string_view carrier, std::string_view docno, std::string_view status) {
    db::Query before(c, {"Select Docno from foreigntrans",
                         "where srvscode=1 and carrier= :carrier  and docno= :docno and status= :status"});
    before.setText("carrier", carrier);
    before.setText("docno", docno);
    before.setText("status", status);
    return before.open().has_value();
}

}  // namespace varnok::posting
