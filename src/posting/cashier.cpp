// Cashier and travel-request statements.
#include "posting/cashier.hpp"

#include "air/extraction.hpp"
#include "db/query.hpp"
#include "posting/row_writer.hpp"
#include "text/numbers.hpp"

namespace varnok::posting {
namespace {

// Releases a table lock however the statements between lock and unlock end, so a failed
// numbering never leaves the connection locked for the next statement.
class TableLock {
public:
    TableLock(db::Connection& connection, std::string_view lockStatement) : connection_(connection) {
        connection_.execute(lockStatement);
    }
    ~TableLock() {
        try {
            if (connection_.connected()) connection_.execute("unlock tables");
        } catch (...) {
            // A connection that cannot even unlock is closed by the error; its locks go with it.
        }
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    db::Connection& connection_;
};

}  // namespace

void CashierAndTravelRequests::insert_into_cashier(const CashierLine& c) {
    const int status = air::wholeNumberOf(c.status, "cashier status");
    RowWriter w("cashier");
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
    db::Query q(connection_,
                "insert into trlist(xdate,trno,servtype,usersign,vendor,customer,servcode, seqsn) values( "
                ":x1, :x2, :x3, :x4, :x5, :x6, :x7, :x8)");
    q.setDate("x1", xdate);
    q.setInteger("x2", trno);
    q.setText("x3", xservice);
    q.setText("x4", xusrsign);
    q.setText("x5", xvendor);
    q.setText("x6", xcustomer);
    q.setText("x7", xservcode);
    q.setInteger("x8", SeqSn);
    q.execute();
}

std::string CashierAndTravelRequests::Get_TR() {
    std::int64_t next = 0;
    {
        TableLock lock(connection_, "lock table trsn read");
        const auto row = db::Query(connection_, "SELECT MAX(trsn) As Max1 From trsn ").open();
        next = (row ? row->int64("Max1") : 0) + 1;
    }
    if (next == 0) next = 1;
    return text::formatPicture(next, "000000");
}

void CashierAndTravelRequests::Update_TR(int Trsn) {
    db::Query q(connection_, "INSERT INTO trsn (trsn) VALUES (:X1)");
    q.setInteger("X1", Trsn);
    q.execute();
}

}  // namespace varnok::posting
