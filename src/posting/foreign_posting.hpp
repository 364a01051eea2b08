// The foreign-transaction posting: each ticket as one row of the sales table, nothing else.
#pragma once

#include <string>
#include <vector>

#include "core/operator_channel.hpp"
#include "core/reader_state.hpp"
#include "db/connection.hpp"
#include "posting/lookups.hpp"
#include "posting/posting.hpp"
#include "posting/ticket_posting.hpp"

namespace varnok::posting {

class ForeignPosting : public TicketPosting {
public:
    ForeignPosting(const core::ReaderState& state, core::TicketRows& rows, db::Connection& connection,
                   AgencyLookups& lookups, core::OperatorChannel& channel)
        : TicketPosting(state, rows, channel), connection_(connection), lookups_(lookups) {}

    // FB2Click's rows, in the transaction the caller holds; no carrier is excluded and no
    // serial drawn.
    bool excluded() const override { return false; }
    bool drawsSerial() const override { return false; }
    // The last ticket a posting reached, as the window's status label shows it
    // ("NW = 235-1234567890"); it stays when the posting then fails.
    const std::string& reached() const noexcept { return reached_; }
    void clearReached() { reached_.clear(); }

private:
    void writeRows() override;
    void insertRow(bool isVoid, bool isRefund);

    db::Connection& connection_;
    AgencyLookups& lookups_;
    std::string clientAccount_;
    std::string reached_;
};

}  // namespace varnok::posting
