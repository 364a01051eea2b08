// Everything the readers and posting share for the life of the program, in one place: the
// company settings, the parsed ticket and its slots, the file being read and the working
// values of the last posting. Fields carry over from one read to the next by design.
#pragma once

#include "air/parsed_ticket.hpp"
#include "core/company_settings.hpp"

#include <string>

namespace varnok::core {

struct FilePosition {
    int NextairFile = 0;          // number of the AIR file of the current read
    std::string SS;               // its full path
    std::string Currentfilename;  // its name without the folder
};

struct PostingValues {
    int SeqSn = 0;  // posting serial number of the last posting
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
    air::ParsedTicket ticket;
    air::TicketSlots slots;
    FilePosition file;
    PostingValues posting;
};

}  // namespace varnok::core
