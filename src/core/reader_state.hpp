// Everything the readers and posting share for the life of the program, in one place: the
// company settings, what one read carries over to the next, the ticket in hand and its posting
// plan, the file being read and the working values of the last posting.
#pragma once

#include <string>

#include "air/books.hpp"
#include "air/carry_over.hpp"
#include "air/parsed_ticket.hpp"
#include "core/company_settings.hpp"
#include "core/posting_plan.hpp"
#include "core/ticket_rows.hpp"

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
    std::string ClientGLAccNo;
    std::string VendorGLAccno;
    std::string RouteText;
    int AirIssueTypeIndex = 0;  // 1 domestic, 0 international
    std::string RFAgencyName;
    // Kept because the old program set them; nothing reads them.
    double GenAgentComm = 0;
    double GenOfficeComm = 0;
};

struct ReaderState {
    CompanySettings settings;
    air::Books books;          // reader.conf's currency and home_country
    air::CarryOver carry;      // what one read leaves the next
    air::ParsedTicket ticket;  // the ticket in hand, as read: the operator's post button posts it
    PostingPlan plan;          // what it is booked with: settled by the reader, adjusted by posting
    FilePosition file;
    PostingValues posting;
    TicketRows rows;  // of the ticket being read; forgotten between tickets
};

}  // namespace varnok::core
