// What the parse command shows: each file's kind and the tickets a reader would hand over,
// as JSON, without a database.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "air/air_file.hpp"
#include "air/parsed_ticket.hpp"
#include "text/dates.hpp"

namespace varnok::app {

nlohmann::ordered_json ticketJson(const air::ParsedTicket& t);

// Reads one file as the automatic reader would, up to the hand-over of each ticket, with a
// fresh parsed ticket. Never throws: a conversion error ends the file with "error" set and
// the tickets handed over before it.
nlohmann::ordered_json parseFileJson(const air::AirFile& file, const std::string& name, const text::Date& today);

}  // namespace varnok::app
