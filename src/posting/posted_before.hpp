// The "posted before?" looks at the sales table, one per posting step, in one place: each
// keeps the statement of the step it belongs to, and each tells whether a ticket is already in
// the books with the status that step would write (or one that forbids it).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "db/query.hpp"

namespace varnok::posting {

// A void's first look: the ticket is voided already.
std::optional<db::Row> voidedBefore(db::Connection& c, std::string_view carrier, std::string_view docno);
// A void's second look: the sale (new or exchange) it voids.
std::optional<db::Row> soldOrExchanged(db::Connection& c, std::string_view carrier, std::string_view docno);
// A new ticket's look: its sale, or its void, already in the books (one read for both).
std::vector<db::Row> soldOrVoided(db::Connection& c, std::string_view carrier, std::string_view docno);
// An exchange's look: the exchange already in the books.
std::optional<db::Row> exchangedBefore(db::Connection& c, std::string_view carrier, std::string_view docno);
// A refund's look: the refund already in the books.
std::optional<db::Row> refundedBefore(db::Connection& c, std::string_view carrier, std::string_view docno);
// The foreign-transaction posting's look: its own single row with this status.
bool foreignRowBefore(db::Connection& c, std::string_view carrier, std::string_view docno, std::string_view status);

}  // namespace varnok::posting
