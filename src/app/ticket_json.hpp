// What the parse command shows: each file's kind and the tickets a reader would hand over,
// as JSON, without a database.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "air/air_file.hpp"
#include "air/books.hpp"
#include "air/parsed_ticket.hpp"
#include "text/dates.hpp"

namespace varnok::app {

class JsonLine;
// One ticket's documented fields, as the next value of `out`.
void writeTicket(JsonLine& out, const air::ParsedTicket& t);

// One file as a line of JSON, and why it would not be (wholly) posted ("" when it would).
struct ParsedFile {
    std::string json;
    std::string problem;
};

// Reads one file as the automatic reader would, up to the hand-over of each ticket, with a
// fresh parsed ticket, through the same checks. Never throws: a conversion error ends the
// file with "error" set, a record that is no ticketing event or a ticket that fails the
// plausibility gate with "flags"; "tickets" holds those the reader would post before that.
// `books` are the books' currency, which a total must be in, and home country.
ParsedFile parseFileLine(const air::AirFile& file, const std::string& name, const text::Date& today,
                         const air::Books& books = air::Books{});
// A file that could not be read at all.
ParsedFile unreadableFileLine(const std::string& name, const std::string& error);
// The same as a JSON value, for those who inspect it.
nlohmann::ordered_json parseFileJson(const air::AirFile& file, const std::string& name, const text::Date& today,
                                     const air::Books& books = air::Books{});

// Why the file would not be (wholly) posted: its error or its first flag; empty when it would.
std::string parseProblem(const nlohmann::ordered_json& file);

}  // namespace varnok::app
