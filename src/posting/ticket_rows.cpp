// One read of the agency's and the airline's row per ticket.
#include "posting/ticket_rows.hpp"

#include <charconv>

#include "db/query.hpp"

namespace varnok::posting {
namespace {

constexpr std::string_view kAgencySql =
    "Select Agency, genaccno, NoComm, Comp_Status from agencies where agencyid= :agencyid";

core::AgencyRow agencyOf(const db::Row& row) {
    return {row.text("Agency"), row.text("genaccno"), row.boolean("NoComm"), row.boolean("Comp_Status")};
}

// The id of a text the server would compare as exactly that number: digits with no leading
// zero, sign or blank. Anything else goes to the server as text, as it always did.
std::optional<int> plainAgencyNumber(std::string_view text) {
    if (text.empty() || text.front() < '0' || text.front() > '9' || (text.size() > 1 && text.front() == '0')) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

const std::optional<core::AgencyRow>& agencyRow(core::ReaderState& state, db::Connection& connection, int agencyid) {
    auto& known = state.rows.agencies;
    if (const auto found = known.find(agencyid); found != known.end()) return found->second;
    db::Query q(connection, kAgencySql);
    q.setInteger("agencyid", agencyid);
    const auto row = q.open();
    return known.emplace(agencyid, row ? std::optional(agencyOf(*row)) : std::nullopt).first->second;
}

std::optional<core::AgencyRow> agencyRowByText(core::ReaderState& state, db::Connection& connection,
                                               std::string_view agencyid) {
    if (const auto number = plainAgencyNumber(agencyid)) return agencyRow(state, connection, *number);
    db::Query q(connection, kAgencySql);
    q.setText("agencyid", agencyid);
    const auto row = q.open();
    return row ? std::optional(agencyOf(*row)) : std::nullopt;
}

const std::optional<core::VendorRow>& vendorRow(core::ReaderState& state, db::Connection& connection, int code) {
    auto& known = state.rows.vendors;
    if (const auto found = known.find(code); found != known.end()) return found->second;
    db::Query q(connection,
                "Select glaccno, officecomm, agentcomm, domcomm, domagentcomm From vendors where code= :code");
    q.setInteger("code", code);
    const auto row = q.open();
    std::optional<core::VendorRow> vendor;
    if (row) {
        vendor = core::VendorRow{row->text("glaccno"), row->real("officecomm"), row->real("agentcomm"),
                                 row->real("domcomm"), row->real("domagentcomm")};
    }
    return known.emplace(code, std::move(vendor)).first->second;
}

}  // namespace varnok::posting
