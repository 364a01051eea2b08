// Cashier lines, the travel-request list and travel-request numbering.
#pragma once

#include <string>
#include <string_view>

#include "core/clock.hpp"
#include "core/reader_state.hpp"
#include "db/connection.hpp"
#include "text/dates.hpp"

namespace varnok::posting {

// One line of the cashier's list: what to collect from, or pay to, a customer for a ticket.
struct CashierLine {
    text::Date xdate;
    int custid = 0, servcode = 1, airlineid = 0, usn = 0, SeqSn = 0;
    std::string docno, paxname, opid, cashierid = "00", status, Xgenaccno, agentname, extstatus = "0", description,
                                      docstatus, vendorgl;
    double total = 0, grandtot = 0, officecomm = 0, paidcomm = 0;
};

class CashierAndTravelRequests {
public:
    CashierAndTravelRequests(const core::ReaderState& state, db::Connection& connection, const core::Clock& clock)
        : state_(state), connection_(connection), clock_(clock) {}

    void insert_into_cashier(const CashierLine& line);
    void Insert_In_TRList(const text::Date& xdate, std::string_view xtr, std::string_view xservice,
                          std::string_view xusrsign, std::string_view xvendor, std::string_view xcustomer,
                          std::string_view xservcode, int SeqSn);
    // The next travel-request number, at least six digits ("000042"), drawn in a transaction of
    // its own.
    std::string Get_TR();
    // Records a number used. It takes no table lock: it runs inside a posting's transaction,
    // which a LOCK TABLES would commit, and the transaction's row locks serve instead.
    void Update_TR(int Trsn);

private:
    const core::ReaderState& state_;
    db::Connection& connection_;
    const core::Clock& clock_;
};

}  // namespace varnok::posting
