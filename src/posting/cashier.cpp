// Cashier and travel-request statements.
#include "posting/cashier.hpp"

#include "air/extraction.hpp"
#include "core/tables.hpp"
#include "db/query.hpp"
#include "db/row_writer.hpp"
#include "text/numbers.hpp"

namespace varnok::posting {
namespace {

constexpr unsigned kConflict = 1213;  // a deadlock, or a cluster's certification conflict
constexpr int kDrawAttempts = 5;

}  // namespace

void CashierAndTravelRequests::insert_into_cashier(const CashierLine& c) {
    const int status = air::wholeNumberOf(c.status, "cashier status");
    db::RowWriter w(core::tables::kCashier);
    w.date("xdate", c.xdate)
        .time("xtime", clock_.now().time)
        .integer("custid", c.custid)
        .integer("servcode", c.servcode)
        .integer("airlineid", c.airlineid)
        .text("docno", c.docno)
        .text("paxname", c.paxname)
        .real("total", c.total)
        .real("grandtot", c.grandtot)
        .real("officecomm", c.officecomm)
        .real("paidcomm", c.paidcomm)
        .real("dueamount", c.total)
        .text("opid", c.opid)
        .text("cashierid", c.cashierid)
        .integer("Gencompid", state_.settings.GenCompID)
        .integer("genofficeid", state_.plan.GenOfficeID)
        .text("genaccno", c.Xgenaccno)
        .integer("status", status)
        .text("agentname", c.agentname)
        .text("extstatus", c.extstatus)
        .text("description", c.description)
        .boolean("invstatus", false)
        .text("tr", state_.plan.GenTr)
        .text("docstatus", c.docstatus)
        .integer("usn", c.usn)
        .text("vendorglaccno", c.vendorgl)
        .integer("seqsn", c.SeqSn);
    w.insert(connection_);
}

void CashierAndTravelRequests::Insert_In_TRList(const text::Date& xdate, std::string_view xtr,
                                                std::string_view xservice, std::string_view xusrsign,
                                                std::string_view xvendor, std::string_view xcustomer,
                                                std::string_view xservcode, int SeqSn) {
    const int trno = air::wholeNumberOf(xtr, "GenTr");
    db::RowWriter(core::tables::kTrlist)
        .date("xdate", xdate)
        .integer("trno", trno)
        .text("servtype", xservice)
        .text("usersign", xusrsign)
        .text("vendor", xvendor)
        .text("customer", xcustomer)
        .text("servcode", xservcode)
        .integer("seqsn", SeqSn)
        .insert(connection_);
}

std::string CashierAndTravelRequests::Get_TR() {
    // One statement that is a transaction of its own (the connection commits each statement
    // outside a transaction) and locks what it reads, instead of a table lock: on one server it
    // is as exclusive as "lock table trsn read" was, for as long, and on a cluster (where table
    // locks are each node's own) it takes no lock the others would see. What keeps two readers
    // from using one number is the lease every ticket's transaction renews: a reader that lost
    // it writes nothing with the number it drew. A deadlock draws again.
    for (int attempt = 1;; ++attempt) {
        try {
            const auto row = db::Query(connection_, "SELECT MAX(trsn) As Max1 From trsn FOR UPDATE").open();
            std::int64_t next = (row ? row->int64("Max1") : 0) + 1;
            if (next <= 0) next = 1;
            return text::formatPicture(next, "000000");
        } catch (const db::Error& e) {
            if (e.code() != kConflict || attempt >= kDrawAttempts) throw;
        }
    }
}

void CashierAndTravelRequests::Update_TR(int Trsn) {
    db::RowWriter(core::tables::kTrsn).integer("trsn", Trsn).insert(connection_);
}

}  // namespace varnok::posting
