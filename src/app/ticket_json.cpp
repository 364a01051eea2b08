// The parse command's JSON.
#include "app/ticket_json.hpp"

#include <array>
#include <exception>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "air/extraction.hpp"
#include "air/record_checks.hpp"
#include "app/json_line.hpp"

namespace varnok::app {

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
    static const auto routeKeys = [] {
        std::array<std::string, std::tuple_size_v<decltype(t.AirR)>> keys;
        for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = "AirR" + std::to_string(i + 1);
        return keys;
    }();
    for (std::size_t i = 0; i < t.AirR.size(); ++i) j.key(routeKeys[i]).value(t.AirR[i]);
    j.key("AirRouteSE").value(t.AirRouteSE);
    j.key("AirFare").value(t.AirFare);
    j.key("AirGrandTOT").value(t.AirGrandTOT);
    j.key("AirTOTAX").value(t.AirTOTAX);
    j.key("AirYR").value(t.AirYR);
    j.key("AirYQ").value(t.AirYQ);
    j.key("AirLY").value(t.AirLY);
    j.key("AirWV").value(t.AirWV);
    j.key("AirCP").value(t.AirCP);
    j.key("Airxt").value(t.Airxt);
    j.key("AirExTax").value(t.AirExTax);
    j.key("AirFareused").value(t.AirFareused);
    j.key("AirFarerefund").value(t.AirFarerefund);
    j.key("Aircanx").value(t.Aircanx);
    j.key("AirTaxRefund").value(t.AirTaxRefund);
    j.key("GenFeeEX").value(t.GenFeeEX);
    j.key("GenFeeRF").value(t.GenFeeRF);
    j.key("GenFeeNW").value(t.GenFeeNW);
    for (std::size_t i = 0; i < t.Temptax.size(); ++i) {
        j.key(i == 0 ? std::string("Temptax1") : "TempTax" + std::to_string(i + 1)).value(t.Temptax[i]);
    }
    j.key("AirFMComm").value(t.AirFMComm);
    j.key("AirFMFixAmount").value(t.AirFMFixAmount);
    j.key("AirAgentID").value(t.AirAgentID);
    j.key("AirAgentName").value(t.AirAgentName);
    j.key("AirAgentAccno").value(t.AirAgentAccno);
    j.key("airfo1").value(t.airfo1);
    j.key("airFo").value(t.airFo);
    j.key("AirRemarks").value(t.AirRemarks);
    j.endObject();
}

ParsedFile parseFileLine(const air::AirFile& file, const std::string& name, const text::Date& today,
                         const std::string& currency) {
    std::string kind;
    std::optional<std::string> error;
    std::vector<std::pair<std::optional<std::string>, std::string>> flags;  // ticket, reason
    std::vector<std::string> messages;
    JsonLine tickets;
    tickets.beginArray();
    air::ParsedTicket t;
    air::TicketSlots slots;
    t.resetForRead();
    t.resetForFile();
    // The first ticket that fails the gate ends the file, as it ends the reader's read; it is
    // listed with its flag, so that what the record holds can be seen.
    auto handOver = [&](air::FileKind k) {
        writeTicket(tickets, t);
        if (!flags.empty()) return false;
        try {
            air::checkPlausible(file, k, t);
        } catch (const air::ImplausibleTicket& e) {
            flags.emplace_back(t.Aircarriercod + "-" + t.Airtktno, e.what());
            return false;
        }
        return true;
    };
    try {
        const air::FileKind fileKind = air::recognise(file, t);
        if (const auto other = air::notATicket(file, fileKind)) {
            kind = other->kind;
            flags.emplace_back(std::nullopt, other->reason);
        } else {
            // The reader stops here; parse goes on cutting, so that what the record holds is shown.
            try {
                air::checkRecordCurrency(file, fileKind, currency);
            } catch (const air::ImplausibleTicket& e) {
                flags.emplace_back(std::nullopt, e.what());
            }
            switch (fileKind) {
                case air::FileKind::Void:
                    kind = "void";
                    air::parseVoid(file, t, slots, today);
                    handOver(fileKind);
                    break;
                case air::FileKind::Refund:
                    kind = "refund";
                    air::parseRefund(file, t, slots, today);
                    handOver(fileKind);
                    break;
                case air::FileKind::NoTicketET:
                    kind = "ET";
                    break;
                case air::FileKind::NoTicketBT:
                    kind = "BT";
                    break;
                case air::FileKind::Sale: {
                    kind = "sale";
                    air::parseSaleHeader(file, t);
                    const bool hasTickets = air::parseSaleBody(file, t, slots, messages);
                    if (!hasTickets) {
                        kind = "RF-sale";
                        break;
                    }
                    const int count = air::saleTicketCount(t);
                    for (int slot = 1; slot <= count && slot <= air::kSlotCount; ++slot) {
                        if (!air::takeSaleTicket(t, slots, slot)) {
                            try {
                                air::checkSlotHasName(slots, slot);
                            } catch (const air::ImplausibleTicket& e) {
                                flags.emplace_back(std::nullopt, e.what());
                                break;
                            }
                            continue;
                        }
                        if (!handOver(fileKind)) break;
                    }
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    tickets.endArray();

    ParsedFile out;
    JsonLine j;
    j.beginObject().key("file").value(name).key("kind");
    if (kind.empty()) {
        j.null();
    } else {
        j.value(kind);
    }
    j.key("error");
    if (error) {
        j.value(*error);
    } else {
        j.null();
    }
    j.key("flags").beginArray();
    for (const auto& [ticket, reason] : flags) {
        j.beginObject().key("ticket");
        if (ticket) {
            j.value(*ticket);
        } else {
            j.null();
        }
        j.key("reason").value(reason).endObject();
    }
    j.endArray().key("messages").beginArray();
    for (const auto& m : messages) j.value(m);
    j.endArray().key("tickets").raw(tickets.text()).endObject();
    out.json = j.text();
    // A flag comes first: it is why the reader stopped, before any error later cuts would give.
    if (!flags.empty()) {
        out.problem = (flags.front().first ? *flags.front().first + ": " : std::string()) + flags.front().second;
    } else if (error) {
        out.problem = *error;
    }
    return out;
}

ParsedFile unreadableFileLine(const std::string& name, const std::string& error) {
    JsonLine j;
    j.beginObject().key("file").value(name).key("kind").null().key("error").value(error);
    j.key("flags").beginArray().endArray().key("messages").beginArray().endArray();
    j.key("tickets").beginArray().endArray().endObject();
    return {j.text(), error};
}

nlohmann::ordered_json parseFileJson(const air::AirFile& file, const std::string& name, const text::Date& today,
                                     const std::string& currency) {
    return nlohmann::ordered_json::parse(parseFileLine(file, name, today, currency).json);
}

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
