// The parse command's JSON.
#include "app/ticket_json.hpp"

#include <array>
#include <exception>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "air/parse_file.hpp"
#include "app/json_line.hpp"

namespace varnok::app {

// Writes the ticket as one JSON object whose key order is fixed by the order of these calls.
// Amounts go out through written(), their text form, and not as JSON numbers.
void writeTicket(JsonLine& j, const air::ParsedTicket& t) {
    j.beginObject();
    j.key("Aircarriercod").value(t.Aircarriercod);
    j.key("Airtktno").value(t.Airtktno);
    j.key("AirTktStatus").value(t.AirTktStatus);
    j.key("AirTktStatus1").value(t.AirTktStatus1);
    j.key("AirTktStatus2").value(t.AirTktStatus2);
    j.key("AirTktStatus3").value(t.AirTktStatus3);
    j.key("AirPNR").value(t.AirPNR);
    j.key("AirPaxName").value(t.AirPaxName);
    j.key("AirPaxAge").value(t.AirPaxAge);
    j.key("AirtktPorElectronic").value(t.AirtktPorElectronic);
    j.key("AirIssueType").value(t.AirIssueType);
    j.key("AirDomesticorInter").value(t.AirDomesticorInter);
    j.key("AirtktcountInFile").value(t.AirtktcountInFile);
    j.key("AirPNRIssue").value(t.AirPNRIssue);
    j.key("AirPNRIssueSign").value(t.AirPNRIssueSign);
    j.key("Airusersign").value(t.Airusersign);
    j.key("AirIssueDate").value(t.AirIssueDate);
    j.key("AirFlightDate").value(t.AirFlightDate);
    j.key("AirFlightNo").value(t.AirFlightNo);
    j.key("AirtktClass").value(t.AirtktClass);
    j.key("AirRefundDate").value(t.AirRefundDate);
    j.key("AirRefundYear").value(t.AirRefundYear);
    j.key("AirEventDate").value(t.AirEventDate);
    j.key("AirEventMonth").value(t.AirEventMonth);
    j.key("AirRouts").beginArray();
    for (const auto& point : t.AirRouts) j.value(point);
    j.endArray();
    // Built once for all calls: one key per slot of AirR, sized from its std::array type, so a
    // four-slot array gives "AirR1" to "AirR4".
    static const auto routeKeys = [] {
        std::array<std::string, std::tuple_size_v<decltype(t.AirR)>> keys;
        for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = "AirR" + std::to_string(i + 1);
        return keys;
    }();
    for (std::size_t i = 0; i < t.AirR.size(); ++i) j.key(routeKeys[i]).value(t.AirR[i]);
    j.key("AirRouteSE").value(t.AirRouteSE);
    j.key("AirFare").value(t.AirFare.written());
    j.key("AirGrandTOT").value(t.AirGrandTOT.written());
    j.key("AirTOTAX").value(t.AirTOTAX.written());
    j.key("AirYR").value(t.AirYR.written());
    j.key("AirYQ").value(t.AirYQ.written());
    j.key("AirLY").value(t.AirLY.written());
    j.key("AirWV").value(t.AirWV.written());
    j.key("AirCP").value(t.AirCP.written());
    j.key("Airxt").value(t.Airxt.written());
    j.key("AirExTax").value(t.AirExTax.written());
    j.key("AirFareused").value(t.AirFareused.written());
    j.key("AirFarerefund").value(t.AirFarerefund.written());
    j.key("Aircanx").value(t.Aircanx.written());
    j.key("AirTaxRefund").value(t.AirTaxRefund.written());
    j.key("GenFeeEX").value(t.GenFeeEX);
    j.key("GenFeeRF").value(t.GenFeeRF);
    j.key("GenFeeNW").value(t.GenFeeNW);
    // The first key is spelled "Temptax1" and the rest "TempTax2", "TempTax3" and so on, each
    // numbered from 1 after its index.
    for (std::size_t i = 0; i < t.Temptax.size(); ++i) {
        j.key(i == 0 ? std::string("Temptax1") : "TempTax" + std::to_string(i + 1)).value(t.Temptax[i].written());
    }
    j.key("AirFMComm").value(t.AirFMComm.written());
    j.key("AirFMFixAmount").value(t.AirFMFixAmount.written());
    j.key("AirAgentID").value(t.AirAgentID);
    j.key("AirAgentName").value(t.AirAgentName);
    j.key("AirAgentAccno").value(t.AirAgentAccno);
    j.key("airfo1").value(t.airfo1);
    j.key("airFo").value(t.airFo);
    j.key("AirRemarks").value(t.AirRemarks);
    j.endObject();
}

namespace {

// Gives JSON null for an absent value, so a key is always written even when it has nothing to
// hold.
void textOrNull(JsonLine& j, const std::optional<std::string>& text) {
    if (text) {
        j.value(*text);
    } else {
        j.null();
    }
}

}  // namespace

ParsedFile parseFileLine(const air::AirFile& file, const std::string& name, const text::Date& today,
                         const air::Books& books) {
    // The automatic reader's walk, from a fresh start: no earlier read carries anything over.
    air::ReadContext context;
    context.books = books;
    context.today = today;
    context.flagUnended = true;
    const air::ParsedFile c = air::parseFile(file, context);
    std::optional<std::string> error;
    // The parse result carries its error as an exception_ptr; rethrowing and catching it is how
    // its message text is read.
    if (c.error) {
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }

    JsonLine j;
    j.beginObject().key("file").value(name).key("kind");
    // An empty kind name is written as null rather than "".
    textOrNull(j, c.kindName.empty() ? std::nullopt : std::optional(c.kindName));
    // Which page of a longer booking the record is ("2/3"); null for a record of its own.
    j.key("page");
    const auto page = air::pageOf(file);
    textOrNull(j, page ? std::optional(page->text()) : std::nullopt);
    j.key("error");
    textOrNull(j, error);
    // Where the error's value was cut from, each part a key of its own for whoever looks it up.
    const auto place = [&j](const air::Where& where, const char* lineKey, const char* columnsKey) {
        j.key(lineKey);
        if (where.line == 0) {
            j.null();
        } else {
            j.value(static_cast<long long>(where.line));
        }
        j.key(columnsKey);
        textOrNull(j, where.columns().empty() ? std::nullopt : std::optional(where.columns()));
    };
    // With no error, a default Where is passed, so error_line and error_columns come out null.
    place(error ? c.errorAt : air::Where{}, "error_line", "error_columns");
    j.key("error_field");
    // The field is written only with an error and only when the parse named one; otherwise it is
    // null.
    textOrNull(j, error && !c.errorField.empty() ? std::optional(c.errorField) : std::nullopt);
    j.key("flags").beginArray();
    // Each flag gets its own ticket (null when it has none), reason, place and check, in the order
    // the parse raised them.
    for (const auto& flag : c.flags) {
        j.beginObject().key("ticket");
        textOrNull(j, flag.ticket);
        j.key("reason").value(flag.reason);
        place(flag.where, "line", "columns");
        j.key("check").value(flag.check).endObject();
    }
    j.endArray().key("messages").beginArray();
    for (const auto& m : c.messages) j.value(m);
    j.endArray().key("tickets").beginArray();
    for (const auto& t : c.tickets) writeTicket(j, t);
    j.endArray().endObject();

    ParsedFile out;
    out.json = j.text();
    // A flag comes first: it is why the reader stopped, before any error later cuts would give.
    if (!c.flags.empty()) {
        // The first flag gives "<ticket>: <reason>", or just the reason when it has no ticket.
        out.problem =
            (c.flags.front().ticket ? *c.flags.front().ticket + ": " : std::string()) + c.flags.front().reason;
    } else if (error) {
        out.problem = *error;
    }
    return out;
}

ParsedFile unreadableFileLine(const std::string& name, const std::string& error) {
    // Writes the same keys in the same order as parseFileLine, all empty or null apart from file
    // and error, so every line has one shape.
    JsonLine j;
    j.beginObject().key("file").value(name).key("kind").null().key("page").null().key("error").value(error);
    j.key("error_line").null().key("error_columns").null().key("error_field").null();
    j.key("flags").beginArray().endArray().key("messages").beginArray().endArray();
    j.key("tickets").beginArray().endArray().endObject();
    return {j.text(), error};
}

nlohmann::ordered_json parseFileJson(const air::AirFile& file, const std::string& name, const text::Date& today,
                                     const air::Books& books) {
    // Builds the JSON text as the parse command does and parses it back into an ordered value, so
    // the key order is kept.
    return nlohmann::ordered_json::parse(parseFileLine(file, name, today, books).json);
}

// Mirrors the problem parseFileLine sets, read back from the JSON: a first flag's "<ticket>:
// <reason>", else a string error, else "".
std::string parseProblem(const nlohmann::ordered_json& file) {
    // A flag comes first: it is why the reader stopped, before any error later cuts would give.
    if (file.contains("flags") && !file["flags"].empty()) {
        const auto& f = file["flags"][0];
        return (f["ticket"].is_string() ? f["ticket"].get<std::string>() + ": " : std::string()) +
               f["reason"].get<std::string>();
    }
    if (file["error"].is_string()) return file["error"].get<std::string>();
    return "";
}

}  // namespace varnok::app
