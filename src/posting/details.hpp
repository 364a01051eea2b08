// Flight segments and passengers of a manually read sale, for the agency's own use.
#pragma once

#include <string>

#include "air/extraction.hpp"
#include "db/connection.hpp"
#include "text/dates.hpp"

namespace varnok::posting {

struct PersonDetails {
    text::Date xDatex;
    std::string xairlineid, xtktno, xtkstatus, xpax, xpassport, xaddress, xmail1, xmail2, xmail3, xmail4, xtel1,
        xmobile, xroute, xsign;
};

// One tktdetails row; every value is written as it stands.
void SavetktDetails(db::Connection& connection, const std::string& airlineid, const std::string& tktno,
                    const std::string& tkstatus, const air::SegmentCut& segment);
// One persondetails row.
void SavePersonDetails(db::Connection& connection, const PersonDetails& person);

}  // namespace varnok::posting
