// One walk over a record, shared by the readers and the parse command.
#include "air/parse_file.hpp"

#include <algorithm>

#include "air/structure_checks.hpp"
#include "text/conversion_error.hpp"

namespace varnok::air {
namespace {

// The cut of one record, in the order the readers walk it.
class Cut {
public:
    Cut(const AirFile& file, const ReadContext& context) : file_(file), c_(context) {
        t_.Airusersign = c_.carried.Airusersign;
        t_.AirRefundDate = c_.carried.AirRefundDate;
        t_.AirRefundYear = c_.carried.AirRefundYear;
        // The manual reader books a sale in the currency its fare line names, the books' by default.
        if (c_.reader == ReadBy::Manual) t_.AIRPNRCURR = c_.books.currency;
    }

    ParsedFile run() {
        try {
            out_.kind = recognise(file_, t_);
            if (auto other = notATicket(file_, out_.kind)) {
                out_.kindName = other->kind;
                flag(std::nullopt, ImplausibleTicket(other->reason));
                out_.other = std::move(other);
                out_.header = t_;
                return std::move(out_);
            }
            if (!file_.textProblem().empty()) flag(std::nullopt, ImplausibleTicket(file_.textProblem()));
            if (c_.flagUnended && !hasEndLine(file_)) {
                flag(std::nullopt, ImplausibleTicket("incomplete file: no end line (ENDX)"));
            }
            // A reader stops here; the cut goes on, so that the parse command shows what the record holds.
            if (const auto e = recordCurrencyFlag(file_, out_.kind, gateCurrency(c_.reader, c_.books), c_.books)) {
                flag(std::nullopt, *e);
            }
            try {
                checkStructure(file_, out_.kind);
            } catch (const ImplausibleTicket& e) {
                flag(std::nullopt, e);
            }
            stage_ = StopAt::Header;
            cut();
        } catch (const text::ConversionError& e) {
            // The field's text came from a place in the record: say which, for the operator who
            // must find it and post the ticket by hand.
            const Where* cut = t_.cutFrom.find(e.field());
            out_.error = std::make_exception_ptr(t_.placed(e));
            if (cut != nullptr) out_.errorAt = *cut;
            out_.errorField = e.field();
            if (!out_.stop) out_.stop = Stop{stage_, out_.tickets.size(), out_.error};
            if (stage_ != StopAt::Ticket) out_.header = t_;
        } catch (...) {
            out_.error = std::current_exception();
            if (!out_.stop) out_.stop = Stop{stage_, out_.tickets.size(), out_.error};
            if (stage_ != StopAt::Ticket) out_.header = t_;
        }
        return std::move(out_);
    }

private:
    void cut() {
        switch (out_.kind) {
            case FileKind::Void:
                out_.kindName = "void";
                parseVoid(file_, t_, slots_, c_.today);
                if (c_.reader == ReadBy::Foreign) t_.Airusersign = foreignReadersSign();
                if (c_.reader == ReadBy::Manual) t_.Airusersign = file_.cut(layout::kDocumentSign);
                listVoids();
                break;
            case FileKind::Refund:
                out_.kindName = "refund";
                parseRefund(file_, t_, slots_, c_.today, c_.reader != ReadBy::Foreign, c_.books);
                if (c_.reader == ReadBy::Foreign) t_.Airusersign = foreignReadersSign();
                list();
                break;
            case FileKind::NoTicketET:
                out_.kindName = "ET";
                break;
            case FileKind::NoTicketBT:
                out_.kindName = "BT";
                break;
            case FileKind::Sale:
                out_.kindName = "sale";
                cutSale();
                break;
        }
    }

    // The foreign-transaction reader takes a refund's or void's sign where the agency's void has
    // it: line 6, as a C- line, whatever that line is.
    std::string foreignReadersSign() const { return file_.cut(layout::kAgentSign, layout::kVoidAgentLine); }

    void cutSale() {
        parseSaleHeader(file_, t_);
        out_.header = t_;
        stage_ = StopAt::Body;
        ManualSaleDetails details;
        const bool manual = c_.reader == ReadBy::Manual;
        if (!parseSaleBody(file_, t_, slots_, out_.messages, manual ? &details : nullptr, c_.books)) {
            out_.kindName = "RF-sale";
            return;
        }
        out_.segments = std::move(details.segments);
        stage_ = StopAt::Booking;
        try {
            checkTicketCount(t_, slots_);
        } catch (const ImplausibleTicket& e) {
            flag(std::nullopt, e);
        }
        const int count = saleTicketCount(t_);
        for (int slot = 1; slot <= count && slot <= kSlotCount; ++slot) {
            stage_ = StopAt::Ticket;
            if (takeSaleTicket(t_, slots_, slot)) {
                if (manual) out_.contacts.push_back(details.airxaddress[static_cast<std::size_t>(slot - 1)]);
                if (!list()) return;
                continue;
            }
            try {
                checkSlotHasName(slots_, slot);
            } catch (const ImplausibleTicket& e) {
                flag(std::nullopt, e, out_.tickets.size());
                return;
            }
        }
    }

    // Every ticket a void lists is voided, in the order of its T- lines: a ticket left out would
    // stay sold and billed. Each takes the passenger line beside it, or the first when the record
    // names fewer passengers than tickets (a void needs the name only for its trace).
    void listVoids() {
        if (slots_.countertkts - 1 > kSlotCount) {
            flag(std::nullopt, ImplausibleTicket("ticket count: " + std::to_string(slots_.countertkts - 1) +
                                                 " tickets in one void, more than the " + std::to_string(kSlotCount) +
                                                 " a file is read for"));
        }
        const int tickets = std::min(slots_.countertkts - 1, kSlotCount);
        for (int i = 1; i < tickets; ++i) {
            if (!list()) return;
            const auto slot = static_cast<std::size_t>(i);
            t_.Airtktno = slots_.airxtkts[slot];
            t_.Aircarriercod = slots_.aircarriercode[slot];
            noteTicketCut(t_, slots_, slot);
            if (!slots_.airxnames[slot].empty()) t_.AirPaxName = slots_.airxnames[slot];
        }
        list();
    }

    // Lists the ticket in hand; false when the walk ends with it: the first ticket a check flags
    // ends it, as it ends a reader's read, and after a check of the whole record only the first
    // ticket is listed, so that what the record holds can be seen.
    bool list() {
        stage_ = StopAt::Ticket;
        out_.tickets.push_back(t_);
        if (!out_.flags.empty()) return false;
        try {
            checkPlausible(file_, out_.kind, t_);
        } catch (const ImplausibleTicket& e) {
            flag(t_.carrierTicket(), e, out_.tickets.size() - 1);
            return false;
        }
        return true;
    }

    // `index`: at StopAt::Ticket, the ticket the walk stops at (the number listed before it when
    // the flag names no listed ticket).
    void flag(std::optional<std::string> ticket, const ImplausibleTicket& e, std::size_t index = 0) {
        out_.flags.push_back(Flag{std::move(ticket), e.what(), e.where(), e.reason()});
        if (!out_.stop) out_.stop = Stop{stage_, index, std::make_exception_ptr(e)};
    }

    const AirFile& file_;
    const ReadContext& c_;
    ParsedFile out_;
    ParsedTicket t_;
    TicketSlots slots_;
    StopAt stage_ = StopAt::Record;
};

}  // namespace

std::string gateCurrency(ReadBy reader, const Books& books) {
    return reader == ReadBy::Manual ? std::string() : books.currency;
}

ParsedFile parseFile(const AirFile& file, const ReadContext& context) { return Cut(file, context).run(); }

}  // namespace varnok::air
