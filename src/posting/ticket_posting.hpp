// What a posting of one ticket offers to whoever owns the ticket's transaction: the reader's
// ticket unit, or the operator's hidden button that posts the ticket in hand.
#pragma once

#include <string>

namespace varnok::posting {

class TicketPosting {
public:
    TicketPosting() = default;
    TicketPosting(const TicketPosting&) = delete;
    TicketPosting& operator=(const TicketPosting&) = delete;
    virtual ~TicketPosting() = default;

    // A carrier the agency does not book: nothing is posted and the read stops there, quietly.
    virtual bool excluded() const = 0;
    // Whether the posting numbers its rows with a serial of its own, drawn in its transaction.
    virtual bool drawsSerial() const = 0;
    // Writes the ticket's rows into the transaction the caller holds open, numbered with the
    // serial the caller drew and left in PostingValues::SeqSn. Throws on any fault; the caller
    // rolls back.
    virtual void write() = 0;
    // After the commit: what the operator is to be told. No dialog waits while the rows are locked.
    virtual void tellOperator() = 0;
    // Whether the last write() wrote any row (a ticket already in the books writes none).
    virtual bool wroteRows() const = 0;
    // The agency the ticket is booked to as the posting left it (an inactive one is replaced):
    // a failure's record names it.
    virtual std::string agentInHand() const = 0;
};

}  // namespace varnok::posting
