// What the readers keep for the life of the program, in one place. Run-long: the company
// settings as loaded, the books' currencies and what one read carries over to the next (the
// rules' carry-over). The rest belongs to the ticket in hand: the file it was read from, the
// ticket as read, the plan the reader settled for it (the operator's post button posts the two),
// and the serial of the last posting. Settling and posting read this and never write it: the
// reader writes it, and a posting books from a copy of the plan of its own.
#pragma once

#include <string>

#include "air/books.hpp"
#include "air/carry_over.hpp"
#include "air/parsed_ticket.hpp"
#include "core/company_settings.hpp"
#include "core/posting_plan.hpp"

namespace varnok::core {

struct FilePosition {
    int NextairFile = 0;          // number of the AIR file of the current read
    std::string SS;               // its full path
    std::string Currentfilename;  // its name without the folder
};

struct PostingValues {
    // Posting serial number: of the posting in hand while it writes, of the last committed
    // posting (or failure record) after. Only the ticket's unit of work sets it.
    int SeqSn = 0;
};

struct ReaderState {
    CompanySettings settings;
    air::Books books;          // reader.conf's currency and home_country
    air::CarryOver carry;      // what one read leaves the next
    air::ParsedTicket ticket;  // the ticket in hand, as read: the operator's post button posts it
    PostingPlan plan;          // what it is booked with, as the reader settled it
    FilePosition file;
    PostingValues posting;
};

}  // namespace varnok::core
