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
    ForeignPosting(core::ReaderState& state, db::Connection& connection, AgencyLookups& lookups,
                   core::OperatorChannel& channel)
        : state_(state), connection_(connection), lookups_(lookups), channel_(channel) {}

    // FB2Click's rows, in the transaction the caller holds; no carrier is excluded and no
    // serial drawn.
    bool excluded() const override { return false; }
    bool drawsSerial() const override { return false; }
    void write() override;
    void tellOperator() override;
    bool wroteRows() const override { return wrote_; }
    std::string agentInHand() const override { return state_.ticket.AirAgentID; }
    // The last ticket a posting reached, as the window's status label shows it
    // ("NW = 235-1234567890"); it stays when the posting then fails.
    const std::string& reached() const noexcept { return reached_; }
    void clearReached() { reached_.clear(); }

private:
    void postInTransaction();
    void insertRow(bool isVoid, bool isRefund);

    core::ReaderState& state_;
    db::Connection& connection_;
    AgencyLookups& lookups_;
    core::OperatorChannel& channel_;
    std::string clientAccount_;
    std::vector<std::string> pending_;
    bool wrote_ = false;
    std::string reached_;
};

}  // namespace varnok::posting
