// What a posting of one ticket offers to whoever owns the ticket's transaction: the reader's
// ticket unit, or the operator's hidden button that posts the ticket in hand.
#pragma once

#include <string>
#include <vector>

#include "core/operator_channel.hpp"
#include "core/reader_state.hpp"
#include "posting/ticket_rows.hpp"

namespace varnok::posting {

class TicketPosting {
public:
    TicketPosting(const TicketPosting&) = delete;
    TicketPosting& operator=(const TicketPosting&) = delete;
    virtual ~TicketPosting() = default;

    // A carrier the agency does not book: nothing is posted and the read stops there, quietly.
    virtual bool excluded() const = 0;
    // Whether the posting numbers its rows with a serial of its own, drawn in its transaction.
    virtual bool drawsSerial() const = 0;

    // Writes the ticket in hand's rows into the transaction the caller holds open, numbered with
    // the serial the caller drew and left in PostingValues::SeqSn. Throws on any fault; the
    // caller rolls back. The ticket's looked-up rows are forgotten after it, however it ends.
    void write() {
        const ForgetTicketRows forget(state_);
        wrote_ = false;
        pending_.clear();  // a rolled-back posting's messages are not this one's
        writeRows();
    }
    // After the commit: what the operator is to be told. No dialog waits while the rows are locked.
    void tellOperator() {
        for (const auto& message : pending_) channel_.error(message);
        pending_.clear();
    }
    // Whether the last write() wrote any row (a ticket already in the books writes none).
    bool wroteRows() const noexcept { return wrote_; }
    // The agency the ticket is booked to as the posting left it (an inactive one is replaced):
    // a failure's record names it.
    std::string agentInHand() const { return state_.plan.AirAgentID; }
    // The ticket in hand, for a failure to say where in the record its values came from.
    const air::ParsedTicket& ticketInHand() const { return state_.ticket; }

protected:
    TicketPosting(core::ReaderState& state, core::OperatorChannel& channel) : state_(state), channel_(channel) {}
    virtual void writeRows() = 0;
    void tell(std::string text) { pending_.push_back(std::move(text)); }

    core::ReaderState& state_;
    core::OperatorChannel& channel_;
    bool wrote_ = false;

private:
    std::vector<std::string> pending_;
};

}  // namespace varnok::posting
