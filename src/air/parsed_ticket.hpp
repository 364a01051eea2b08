// The parsed ticket: the values a reader cuts out of an AIR file for one ticket. What the
// lookups, the commission and posting settle goes into the posting plan instead.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "air/layout.hpp"
#include "air/money.hpp"
#include "air/where.hpp"
#include "text/conversion_error.hpp"
#include "text/dates.hpp"

namespace varnok::air {

inline constexpr int kSlotCount = 9;

// Where each value was cut from, by field name. A ticket holds a score of them and is copied
// for every ticket a record lists, so they sit in one small vector rather than a tree. The
// names are the program's own literals and the layout's, which live as long as the program.
class CutNotes {
public:
    void note(std::string_view field, Where where) {
        for (auto& [name, w] : notes_) {
            if (name.data() == field.data() || name == field) {
                w = where;
                return;
            }
        }
        if (notes_.empty()) notes_.reserve(24);  // a sale's cut notes a score of fields
        notes_.emplace_back(field, where);
    }
    // Where `field` was cut from, or nothing when no cut noted it.
    const Where* find(std::string_view field) const {
        for (const auto& [name, w] : notes_) {
            if (name == field) return &w;
        }
        return nullptr;
    }

private:
    std::vector<std::pair<std::string_view, Where>> notes_;
};
inline constexpr int kRoutePoints = 12;

struct ParsedTicket {
    // Ticket identity and kind.
    std::string Aircarriercod, Airtktno, AirTktStatus, AirTktStatus1, AirTktStatus2, AirTktStatus3;
    std::string AirPNR, AirPaxName, AirPaxAge, AirtktPorElectronic, AirIssueType, AirDomesticorInter;
    std::string AirtktcountInFile;

    // Issuing agent.
    std::string AirPNRIssue, AirPNRIssueSign, Airusersign;

    // Dates.
    std::string AirIssueDate, AirFlightDate, AirFlightNo, AirtktClass, AirRefundDate, AirRefundYear;
    std::string AirEventDate, AirEventMonth;

    // Route: AirRouts[0] is the first point; AirR[0] is AirR1.
    std::array<std::string, kRoutePoints> AirRouts{};
    std::array<std::string, kRoutePoints> AirR{};
    std::string AirRouteSE;

    // Amounts, each converted where it was cut; its text is kept for showing.
    Amount AirFare, AirGrandTOT, AirTOTAX, AirYR, AirYQ, AirLY, AirWV, AirCP, Airxt, AirExTax;
    Amount AirFareused, AirFarerefund, Aircanx, AirTaxRefund;
    double GenFeeEX = 0, GenFeeRF = 0, GenFeeNW = 0;
    // Temptax[0] is Temptax1: the LYD taxes of an exchange.
    std::array<Amount, kSlotCount> Temptax{};

    // The file's commission line: a percentage (empty without a line), or a fixed amount
    // (written "0" for none).
    Rate AirFMComm;
    Amount AirFMFixAmount = "0";

    // Agency that sold the ticket, as the record names it.
    std::string AirAgentID, AirAgentName, AirAgentAccno;

    // Exchange.
    std::string airfo1, airFo;

    // Other values posting reads.
    std::string AirRemarks, AIRPNRCURR;

    // Where in the record each value was cut from, by field name ("AirFare": line 12, columns
    // 7-15): the checks and a failed conversion name the line the operator must look at.
    CutNotes cutFrom;
    // A field of the layout, cut from line n when it is one found by scanning; with `as`, noted
    // under that name (a value made of the field, such as the issue date of the D- line's third).
    void noteCut(const layout::Field& f, std::size_t n = 0, std::string_view as = {}) {
        cutFrom.note(as.empty() ? f.name : as, f.at(n));
    }

    // The airline's code as a number, and a date of the ticket's (DD/MM/YYYY) as a date: a text
    // that is none fails naming the field and where the record has it.
    int carrier() const;
    text::Date date(std::string_view value, const char* field) const;
    // A failed conversion of one of the ticket's values, placed where the value was cut from
    // (as it was when it names a place already, or the value was not cut).
    text::ConversionError placed(const text::ConversionError& e) const;

    // "235-1234567890": how the trace, the log and the operator name the ticket.
    std::string carrierTicket() const { return Aircarriercod + "-" + Airtktno; }
};

// The per-ticket lists of a file: slot i of each list belongs to the i-th ticket. Index 0
// is slot 1.
struct TicketSlots {
    std::array<std::string, kSlotCount> airxnames{}, airxtkts{}, aircarriercode{}, airxfo{}, airxft{};
    // Passenger type of each name line ("ADT", "CHD", "INF"), so that a child in a family
    // booking does not make the adults children too.
    std::array<std::string, kSlotCount> airxpaxage{};
    std::array<std::size_t, kSlotCount> ticketLine{};  // the T- line each ticket was cut from
    int counterpax = 1, countertkts = 1, counterft = 1, counterfo = 1;

    // In place: the strings keep their buffers for the next file's names.
    void clear() {
        for (auto* list : {&airxnames, &airxtkts, &aircarriercode, &airxfo, &airxft, &airxpaxage}) {
            for (auto& slot : *list) slot.clear();
        }
        ticketLine.fill(0);
        counterpax = countertkts = counterft = counterfo = 1;
    }
};

}  // namespace varnok::air
