// Cashier and travel-request statements.
#include "posting/cashier.hpp"

#include "air/extraction.hpp"
#include "db/query.hpp"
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
    db::Query q(connection_,
                {"insert into cashier (xdate, xtime, custid, servcode, airlineid, ", " docno, paxname, ",
                 "total, grandtot, officecomm, paidcomm, dueamount, opid, cashierid, Gencompid, genofficeid, "
                 "genaccno, status, ",
                 " agentname, extstatus, description, invstatus, tr, docstatus, usn, vendorglaccno, seqsn) ",
                 " values (:X1, :X2, :X3, :X4, :X5, ", " :X6, :X7, ",
                 " :X8, :X9, :X10,:X11, :X12, :X13, :X14, :X15, :X16, :x17, :x18, ",
                 ":x19, :x20, :X21, :x22, :x23, :x24, :x25, :x26, :x27)"});
    q.setDate("X1", c.xdate);
    q.setTime("X2", clock_.now().time);
    q.setInteger("X3", c.custid);
    q.setInteger("X4", c.servcode);
    q.setInteger("X5", c.airlineid);
    q.setText("X6", c.docno);
    q.setText("X7", c.paxname);
    q.setReal("X8", c.total);
    q.setReal("X9", c.grandtot);
    q.setReal("X10", c.officecomm);
    q.setReal("X11", c.paidcomm);
    q.setReal("X12", c.total);
    q.setText("X13", c.opid);
    q.setText("X14", c.cashierid);
    q.setInteger("X15", state_.settings.GenCompID);
    q.setInteger("X16", state_.ticket.GenOfficeID);
    q.setText("x17", c.Xgenaccno);
    q.setInteger("x18", status);
    q.setText("x19", c.agentname);
    q.setText("x20", c.extstatus);
    q.setText("X21", c.description);
    q.setBoolean("x22", false);
    q.setText("x23", state_.ticket.GenTr);
    q.setText("x24", c.docstatus);
    q.setInteger("x25", c.usn);
    q.setText("x26", c.vendorgl);
    q.setInteger("x27", c.SeqSn);
    q.execute();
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
