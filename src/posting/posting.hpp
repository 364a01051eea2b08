// Posting one parsed ticket into the agency's books: the prologue every ticket goes
// through, then the new-ticket, exchange, refund or void branch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/operator_channel.hpp"
#include "core/reader_state.hpp"
#include "db/connection.hpp"
#include "posting/cashier.hpp"
#include "posting/lookups.hpp"
#include "posting/ticket_posting.hpp"
#include "posting/writers.hpp"
#include "trace/operation_trace.hpp"

namespace varnok::posting {

inline constexpr const char* kWrongStatusMessage = "ادخال غير صحيح لحالة التذكرة";
inline constexpr const char* kWrongInputMessage = "ادخال غير صحيح";

class Posting : public TicketPosting {
public:
    Posting(const core::ReaderState& state, core::TicketRows& rows, db::Connection& connection, AgencyLookups& lookups,
            CashierAndTravelRequests& cashier, trace::OperationTrace& trace, core::OperatorChannel& channel,
            const core::Clock& clock)
        : TicketPosting(state, rows, channel),
          connection_(connection),
          lookups_(lookups),
          cashier_(cashier),
          trace_(trace),
          clock_(clock) {}

    // Tickets of carriers the agency does not book stop the read without a word.
    bool excluded() const override;
    // Every ticket with a status is numbered; one without is turned away with a message.
    bool drawsSerial() const override;

private:
    // The prologue, then the new-ticket, exchange, refund or void branch.
    void writeRows() override;

    struct Amounts;
    struct RefundFigures;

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

    db::Connection& connection_;
    AgencyLookups& lookups_;
    CashierAndTravelRequests& cashier_;
    trace::OperationTrace& trace_;
    const core::Clock& clock_;
};

// The next posting serial number (spGetGenUSN); it counts once the caller's transaction
// commits.
std::int32_t drawSerial(db::Connection& connection);

// Route texts: cells joined by "-" with doubled dashes taken out (and an even-length
// result shortened by one), or joined without separators.
std::string routeText(const std::array<std::string, air::kRoutePoints>& cells);
std::string routeJoined(const std::array<std::string, air::kRoutePoints>& cells);

}  // namespace varnok::posting
