// What a posting of one ticket offers to whoever owns the ticket's transaction: the reader's
// ticket unit, or the operator's hidden button that posts the ticket in hand.
#pragma once

#include <string>
#include <vector>

#include "core/operator_channel.hpp"
#include "core/reader_state.hpp"
#include "core/ticket_rows.hpp"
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

    // A posting of the ticket in hand begins: it books from a copy of the plan the reader
    // settled, which its rules adjust (an infant earns no commission, a stopped agency is
    // replaced), and leaves the reader's as it was.
    void begin() {
        plan_ = state_.plan;
        work_ = PostingWork{};
        wrote_ = false;
        pending_.clear();  // a rolled-back posting's messages are not this one's
    }
    // Writes the ticket in hand's rows into the transaction the caller holds open, numbered with
    // the serial the caller drew and left in PostingValues::SeqSn. Throws on any fault; the
    // caller rolls back. The ticket's looked-up rows are forgotten after it, however it ends.
    void write() {
        const ForgetTicketRows forget(rows_);
        work_.SeqSn = state_.posting.SeqSn;
        writeRows();
    }
    // After the commit: what the operator is to be told. No dialog waits while the rows are locked.
    void tellOperator() {
        for (const auto& message : pending_) channel_.error(message);
        pending_.clear();
    }
    // Whether the last write() wrote any row (a ticket already in the books writes none).
    bool wroteRows() const noexcept { return wrote_; }
    // The plan as the last posting booked it: the agency the ticket went to (an inactive one is
    // replaced), which a failure's record names, and the account the rules carry over.
    const core::PostingPlan& booked() const noexcept { return plan_; }
    std::string agentInHand() const { return plan_.AirAgentID; }
    const air::ParsedTicket& ticketInHand() const noexcept { return state_.ticket; }

protected:
    // The working values of one posting: the accounts and texts its branches share.
    struct PostingWork {
        int SeqSn = 0;  // the serial the caller drew
        std::string ClientGLAccNo;
        std::string VendorGLAccno;
        std::string RouteText;
        int AirIssueTypeIndex = 0;  // 1 domestic, 0 international
        std::string RFAgencyName;
        // Kept because the old program set them; nothing reads them.
        double GenAgentComm = 0;
        double GenOfficeComm = 0;
    };

    TicketPosting(const core::ReaderState& state, core::TicketRows& rows, core::OperatorChannel& channel)
        : state_(state), rows_(rows), channel_(channel) {}
    virtual void writeRows() = 0;
    void tell(std::string text) { pending_.push_back(std::move(text)); }

    const core::ReaderState& state_;
    core::TicketRows& rows_;
    core::OperatorChannel& channel_;
    core::PostingPlan plan_;
    PostingWork work_;
    bool wrote_ = false;

private:
    std::vector<std::string> pending_;
};

}  // namespace varnok::posting
