// One read of the agency's and the airline's row per ticket.
#include "posting/ticket_rows.hpp"

#include <charconv>

#include "db/query.hpp"

namespace varnok::posting {
namespace {

// Shared by agencyRow and agencyRowByText, so a numeric id and a text id read the same columns and
// agencyOf can map either result.
constexpr std::string_view kAgencySql =
    "Select Agency, genaccno, NoComm, Comp_Status from agencies where agencyid= :agencyid";

// Fields are filled in the order the AgencyRow aggregate declares them; lookUpTicket's join
// selects the same column names, so this mapping serves both queries.
core::AgencyRow agencyOf(const db::Row& row) {
    return {row.text("Agency"), row.text("genaccno"), row.boolean("NoComm"), row.boolean("Comp_Status")};
}

// Reads the airline's columns by name, from either the vendors query or lookUpTicket's join.
core::VendorRow vendorOf(const db::Row& row) {
    return {row.text("glaccno"), row.real("officecomm"), row.real("agentcomm"), row.real("domcomm"),
            row.real("domagentcomm")};
}

core::SpecialRow specialOf(const db::Row& row) { return {row.real("agencycomm"), row.real("agencydomcom")}; }

// The id of a text the server would compare as exactly that number: digits with no leading
// zero, sign or blank. Anything else goes to the server as text, as it always did.
std::optional<int> plainAgencyNumber(std::string_view text) {
    // Rejects empty text, a first character that is not a digit and a leading zero: "007", "+5"
    // and " 5" give nothing, while "0" and "42" go on.
    if (text.empty() || text.front() < '0' || text.front() > '9' || (text.size() > 1 && text.front() == '0')) {
        return std::nullopt;
    }
    int value = 0;
    // from_chars stops at the first non-digit, so "12a" leaves end short of the text and is
    // refused; a number too large for int, such as "99999999999", fails with result_out_of_range.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// Caches misses as well as hits: an unlisted agency is stored as an empty optional, so asking
// again for the same id sends no second query. The returned reference points into rows.agencies.
const std::optional<core::AgencyRow>& agencyRow(core::TicketRows& rows, db::Connection& connection, int agencyid) {
    auto& known = rows.agencies;
    if (const auto found = known.find(agencyid); found != known.end()) return found->second;
    db::Query q(connection, kAgencySql);
    q.setInteger("agencyid", agencyid);
    const auto row = q.open();
    // Reached only when the id was not found, so emplace always inserts here.
    return known.emplace(agencyid, row ? std::optional(agencyOf(*row)) : std::nullopt).first->second;
}

std::optional<core::AgencyRow> agencyRowByText(core::TicketRows& rows, db::Connection& connection,
                                               std::string_view agencyid) {
    // Plain numbers go through the int-keyed cache; any other text is queried each time and not
    // stored, since the cache key cannot hold it.
    if (const auto number = plainAgencyNumber(agencyid)) return agencyRow(rows, connection, *number);
    db::Query q(connection, kAgencySql);
    q.setText("agencyid", agencyid);
    const auto row = q.open();
    return row ? std::optional(agencyOf(*row)) : std::nullopt;
}

// Same cache-or-query pattern as agencyRow, keyed by the airline code; a missing vendor is cached
// as empty.
const std::optional<core::VendorRow>& vendorRow(core::TicketRows& rows, db::Connection& connection, int code) {
    auto& known = rows.vendors;
    if (const auto found = known.find(code); found != known.end()) return found->second;
    db::Query q(connection,
                "Select glaccno, officecomm, agentcomm, domcomm, domagentcomm From vendors where code= :code");
    q.setInteger("code", code);
    const auto row = q.open();
    return known.emplace(code, row ? std::optional(vendorOf(*row)) : std::nullopt).first->second;
}

// Keyed by the (airline, agency) pair, so one agency's agreements with different airlines are
// cached apart.
const std::optional<core::SpecialRow>& specialRow(core::TicketRows& rows, db::Connection& connection, int airlineid,
                                                  int agencyid) {
    auto& known = rows.specials;
    const std::pair key{airlineid, agencyid};
    if (const auto found = known.find(key); found != known.end()) return found->second;
    db::Query q(connection,
                "Select agencycomm, agencydomcom from spcomm where airlineid= :airlineid and agencyid= :agencyid");
    q.setInteger("airlineid", airlineid);
    q.setInteger("agencyid", agencyid);
    const auto row = q.open();
    return known.emplace(key, row ? std::optional(specialOf(*row)) : std::nullopt).first->second;
}

const std::optional<core::SubagentRow>& subagentRow(core::TicketRows& rows, db::Connection& connection,
                                                    std::string_view usersign) {
    auto& known = rows.subagents;
    // The cache is searched with a std::string built from the sign; a sign with no sub-agent is
    // cached as empty too.
    if (const auto found = known.find(std::string(usersign)); found != known.end()) return found->second;
    db::Query q(connection, "Select userid, usersign, rizft, agentpath from subagent where usersign= :usersign");
    q.setText("usersign", usersign);
    const auto row = q.open();
    std::optional<core::SubagentRow> sub;
    if (row) sub = core::SubagentRow{row->text("rizft"), row->text("agentpath")};
    return known.emplace(std::string(usersign), std::move(sub)).first->second;
}

void lookUpTicket(core::TicketRows& rows, db::Connection& connection, int airlineid, int agencyid) {
    const std::pair key{airlineid, agencyid};
    // Returns early only when all three entries exist, whether a row was found for each or not.
    if (rows.agencies.count(agencyid) != 0 && rows.vendors.count(airlineid) != 0 && rows.specials.count(key) != 0) {
        return;
    }
    // One row when both the agency and the airline are listed (the usual case); the agreement
    // is the first the pair's own lookup would return, through the same index.
    db::Query q(connection, {"Select a.Agency, a.genaccno, a.NoComm, a.Comp_Status,",
                             " v.glaccno, v.officecomm, v.agentcomm, v.domcomm, v.domagentcomm,",
                             " s.id as special, s.agencycomm, s.agencydomcom", "From agencies a join vendors v",
                             " left join spcomm s on s.airlineid= v.code and s.agencyid= a.agencyid",
                             "where a.agencyid= :agencyid and v.code= :airlineid limit 1"});
    q.setInteger("agencyid", agencyid);
    q.setInteger("airlineid", airlineid);
    // The join returns a row only when both agency and airline exist; the left join leaves special
    // null when there is no agreement, and that is cached as an empty optional. try_emplace leaves
    // any entry already known unchanged.
    if (const auto row = q.open()) {
        rows.agencies.try_emplace(agencyid, agencyOf(*row));
        rows.vendors.try_emplace(airlineid, vendorOf(*row));
        rows.specials.try_emplace(key, row->isNull("special") ? std::nullopt : std::optional(specialOf(*row)));
        return;
    }
    // An agency or an airline that is not listed: each is looked up on its own.
    agencyRow(rows, connection, agencyid);
    // Each lookup returns at once for an entry already cached, so only the missing rows are
    // queried.
    vendorRow(rows, connection, airlineid);
    specialRow(rows, connection, airlineid, agencyid);
}

}  // namespace varnok::posting
