// Posting one parsed ticket into the agency's books: the prologue every ticket goes
// through, then the new-ticket, exchange, refund or void branch.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/operator_channel.hpp"
#include "core/reader_state.hpp"
#include "db/connection.hpp"
#include "posting/cashier.hpp"
#include "posting/lookups.hpp"
#include "posting/writers.hpp"
#include "trace/operation_trace.hpp"

namespace varnok::posting {

// Tickets of carriers the agency does not book stop the read without a word.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "the carrier's tickets are not booked by this reader"; }
};

// What a reader writes of its own for a ticket (registration, trace), run inside the ticket's
// posting transaction so that the two survive a crash together or not at all.
struct PostingHooks {
    std::function<void()> first;      // before the posting's own statements
    std::function<void()> stopsHere;  // after `first`, when an excluded carrier ends the read
};

inline constexpr const char* kWrongStatusMessage = "ادخال غير صحيح لحالة التذكرة";
inline constexpr const char* kWrongInputMessage = "ادخال غير صحيح";

class Posting {
public:
    Posting(core::ReaderState& state, db::Connection& connection, AgencyLookups& lookups,
            CashierAndTravelRequests& cashier, trace::OperationTrace& trace, core::OperatorChannel& channel,
            const core::Clock& clock)
        : state_(state),
          connection_(connection),
          lookups_(lookups),
          cashier_(cashier),
          trace_(trace),
          channel_(channel),
          clock_(clock) {}

    // Posts the ticket in one transaction: it is written wholly or not at all. Throws
    // SilentAbort for an excluded carrier (after committing the hooks' rows), and passes
    // conversion and database errors on after the rollback. Operator messages are given
    // once the transaction has ended. The serial number is drawn inside the transaction;
    // after a rollback SeqSn is the last posted serial again and SeqSnReturned is set.
    void post(const PostingHooks& hooks = {});

    // What the last post() wrote, for the readers' log lines.
    bool wroteRows() const noexcept { return wrote_; }

private:
    struct Amounts;
    struct RefundFigures;

    void postInTransaction();
    bool prologue();
    bool voidBranch();  // true when posting ends there
    // A void of a sale in the books zeroes its rows; of one not in the books, books a cash line.
    void voidPostedSale(const std::string& sn);
    void voidUnpostedTicket();
    // The sale's foreigntrans and foretax rows to zero, marked voided.
    void zeroSaleRows();
    void newTicket();
    void exchange();
    void refund();
    ForeigntransRow refundRow(const RefundFigures& f) const;
    void writeRefundTax(const RefundFigures& f, int usn);
    void writeRefundLines(const RefundFigures& f, const ForeigntransRow& r, int usn);
    void tell(std::string text) { pending_.push_back(std::move(text)); }

    Amounts amounts() const;
    // What a new ticket and an exchange write alike.
    ForeigntransRow saleRow(const Amounts& a) const;
    VendorstatmentRow saleVendorLine(const Amounts& a, const ForeigntransRow& r, int usn, const char* status) const;
    CashierLine saleCashierLine(const ForeigntransRow& r, int usn, const char* docstatus) const;
    AgentmoveRow agentLine(const ForeigntransRow& r, int usn, const char* status) const;
    ForetaxRow taxRow(int usn, const char* status) const;
    int postSaleRow(const ForeigntransRow& row);
    void writeRoute(const std::string& status, const std::array<std::string, air::kRoutePoints>& cells, int usn);
    void recordTravelRequest(const char* service);

    core::ReaderState& state_;
    db::Connection& connection_;
    AgencyLookups& lookups_;
    CashierAndTravelRequests& cashier_;
    trace::OperationTrace& trace_;
    core::OperatorChannel& channel_;
    const core::Clock& clock_;
    std::vector<std::string> pending_;
    bool wrote_ = false;
    std::int32_t serial_ = 0;
};

// The next posting serial number (spGetGenUSN); it counts once the caller's transaction
// commits.
std::int32_t drawSerial(db::Connection& connection);

// Route texts: cells joined by "-" with doubled dashes taken out (and an even-length
// result shortened by one), or joined without separators.
std::string routeText(const std::array<std::string, air::kRoutePoints>& cells);
std::string routeJoined(const std::array<std::string, air::kRoutePoints>& cells);

}  // namespace varnok::posting
