// The parse command's JSON.
#include "app/ticket_json.hpp"

#include <exception>

#include "air/extraction.hpp"
#include "air/record_checks.hpp"

namespace varnok::app {

nlohmann::ordered_json ticketJson(const air::ParsedTicket& t) {
    nlohmann::ordered_json j;
    j["Aircarriercod"] = t.Aircarriercod;
    j["Airtktno"] = t.Airtktno;
    j["AirTktStatus"] = t.AirTktStatus;
    j["AirTktStatus1"] = t.AirTktStatus1;
    j["AirTktStatus2"] = t.AirTktStatus2;
    j["AirTktStatus3"] = t.AirTktStatus3;
    j["AirPNR"] = t.AirPNR;
    j["AirPaxName"] = t.AirPaxName;
    j["AirPaxAge"] = t.AirPaxAge;
    j["AirtktPorElectronic"] = t.AirtktPorElectronic;
    j["AirIssueType"] = t.AirIssueType;
    j["AirDomesticorInter"] = t.AirDomesticorInter;
    j["AirtktcountInFile"] = t.AirtktcountInFile;
    j["AirPNRIssue"] = t.AirPNRIssue;
    j["AirPNRIssueSign"] = t.AirPNRIssueSign;
    j["Airusersign"] = t.Airusersign;
    j["AirIssueDate"] = t.AirIssueDate;
    j["AirFlightDate"] = t.AirFlightDate;
    j["AirFlightNo"] = t.AirFlightNo;
    j["AirtktClass"] = t.AirtktClass;
    j["AirRefundDate"] = t.AirRefundDate;
    j["AirRefundYear"] = t.AirRefundYear;
    j["AirEventDate"] = t.AirEventDate;
    j["AirEventMonth"] = t.AirEventMonth;
    j["AirRouts"] = t.AirRouts;
    for (std::size_t i = 0; i < t.AirR.size(); ++i) j["AirR" + std::to_string(i + 1)] = t.AirR[i];
    j["AirRouteSE"] = t.AirRouteSE;
    j["AirFare"] = t.AirFare;
    j["AirGrandTOT"] = t.AirGrandTOT;
    j["AirTOTAX"] = t.AirTOTAX;
    j["AirYR"] = t.AirYR;
    j["AirYQ"] = t.AirYQ;
    j["AirLY"] = t.AirLY;
    j["AirWV"] = t.AirWV;
    j["AirCP"] = t.AirCP;
    j["Airxt"] = t.Airxt;
    j["AirExTax"] = t.AirExTax;
    j["AirFareused"] = t.AirFareused;
    j["AirFarerefund"] = t.AirFarerefund;
    j["Aircanx"] = t.Aircanx;
    j["AirTaxRefund"] = t.AirTaxRefund;
    j["GenFeeEX"] = t.GenFeeEX;
    j["GenFeeRF"] = t.GenFeeRF;
    j["GenFeeNW"] = t.GenFeeNW;
    for (std::size_t i = 0; i < t.Temptax.size(); ++i) {
        j[i == 0 ? std::string("Temptax1") : "TempTax" + std::to_string(i + 1)] = t.Temptax[i];
    }
    j["AirFMComm"] = t.AirFMComm;
    j["AirFMFixAmount"] = t.AirFMFixAmount;
    j["AirAgentID"] = t.AirAgentID;
    j["AirAgentName"] = t.AirAgentName;
    j["AirAgentAccno"] = t.AirAgentAccno;
    j["airfo1"] = t.airfo1;
    j["airFo"] = t.airFo;
    j["AirRemarks"] = t.AirRemarks;
    return j;
}

nlohmann::ordered_json parseFileJson(const air::AirFile& file, const std::string& name, const text::Date& today,
                                     const std::string& currency) {
    nlohmann::ordered_json out;
    out["file"] = name;
    out["kind"] = nullptr;
    out["error"] = nullptr;
    out["flags"] = nlohmann::ordered_json::array();
    out["messages"] = nlohmann::ordered_json::array();
    out["tickets"] = nlohmann::ordered_json::array();
    air::ParsedTicket t;
    air::TicketSlots slots;
    t.resetForRead();
    t.resetForFile();
    // The first ticket that fails the gate ends the file, as it ends the reader's read; it is
    // listed with its flag, so that what the record holds can be seen.
    auto handOver = [&](air::FileKind kind) {
        out["tickets"].push_back(ticketJson(t));
        if (!out["flags"].empty()) return false;
        try {
            air::checkPlausible(file, kind, t);
        } catch (const air::ImplausibleTicket& e) {
            out["flags"].push_back({{"ticket", t.Aircarriercod + "-" + t.Airtktno}, {"reason", e.what()}});
            return false;
        }
        return true;
    };
    try {
        const air::FileKind kind = air::recognise(file, t);
        if (const auto other = air::notATicket(file, kind)) {
            out["kind"] = other->kind;
            out["flags"].push_back({{"ticket", nullptr}, {"reason", other->reason}});
            return out;
        }
        // The reader stops here; parse goes on cutting, so that what the record holds is shown.
        try {
            air::checkRecordCurrency(file, kind, currency);
        } catch (const air::ImplausibleTicket& e) {
            out["flags"].push_back({{"ticket", nullptr}, {"reason", e.what()}});
        }
        switch (kind) {
            case air::FileKind::Void:
                out["kind"] = "void";
                air::parseVoid(file, t, slots, today);
                handOver(kind);
                break;
            case air::FileKind::Refund:
                out["kind"] = "refund";
                air::parseRefund(file, t, slots, today);
                handOver(kind);
                break;
            case air::FileKind::NoTicketET:
                out["kind"] = "ET";
                break;
            case air::FileKind::NoTicketBT:
                out["kind"] = "BT";
                break;
            case air::FileKind::Sale: {
                out["kind"] = "sale";
                air::parseSaleHeader(file, t);
                std::vector<std::string> messages;
                const bool hasTickets = air::parseSaleBody(file, t, slots, messages);
                for (const auto& m : messages) out["messages"].push_back(m);
                if (!hasTickets) {
                    out["kind"] = "RF-sale";
                    break;
                }
                const int count = air::saleTicketCount(t);
                for (int slot = 1; slot <= count && slot <= air::kSlotCount; ++slot) {
                    if (!air::takeSaleTicket(t, slots, slot)) {
                        try {
                            air::checkSlotHasName(slots, slot);
                        } catch (const air::ImplausibleTicket& e) {
                            out["flags"].push_back({{"ticket", nullptr}, {"reason", e.what()}});
                            break;
                        }
                        continue;
                    }
                    if (!handOver(kind)) break;
                }
                break;
            }
        }
    } catch (const std::exception& e) {
        out["error"] = e.what();
    }
    return out;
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
