// The automatic reader's hand-over of sales, refunds and voids.
#include "reading/automatic_reader.hpp"

#include "air/extraction.hpp"
#include "db/query.hpp"
#include "text/conversion_error.hpp"
#include "text/numbers.hpp"

#include <filesystem>

namespace varnok::reading {
namespace {

bool isWholeNumber(std::string_view s) {
    try {
        text::toInteger(s);
        return true;
    } catch (const text::ConversionError&) {
        return false;
    }
}

std::string carrierTicket(const air::ParsedTicket& t) { return t.Aircarriercod + "-" + t.Airtktno; }

}  // namespace

bool fileSettled(const std::string& path, double seconds) {
    if (seconds <= 0) return true;
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(path, ec);
    if (ec) return true;  // let the read find out what is wrong with it
    const auto age = std::filesystem::file_time_type::clock::now() - written;
    return std::chrono::duration<double>(age).count() >= seconds;
}

ReadOutcome AutomaticReader::readNext() {
    ReadOutcome out;
    air::ParsedTicket& t = s_.state.ticket;
    t.resetForRead();
    // Only the manual reader knows a booking's currency; a value it left must not follow.
    t.AIRPNRCURR.clear();

    std::optional<int> number;
    try {
        number = sequence_.nextNumber(s_.state.controls.Edit1);
    } catch (const std::exception& e) {
        out.result = ReadOutcome::Result::Failed;
        out.error = e.what();
        return out;
    }
    if (!number) return out;
    sequence_.place(*number);
    out.fileNumber = *number;
    out.path = s_.state.file.SS;
    std::error_code ec;
    if (!std::filesystem::exists(out.path, ec)) return out;
    if (!fileSettled(out.path, s_.settleSeconds)) {
        out.result = ReadOutcome::Result::NotSettled;
        return out;
    }

    try {
        sequence_.consume(*number);
    } catch (const std::exception& e) {
        // Not consumed: the same number is looked for again next cycle.
        out.result = ReadOutcome::Result::Failed;
        out.error = e.what();
        return out;
    }

    out.result = ReadOutcome::Result::Read;
    try {
        if (!std::filesystem::exists(out.path, ec)) {
            out.kind = "gone";
            return out;
        }
        t.resetForFile();
        const air::AirFile file = air::AirFile::load(out.path, s_.codePage);
        const air::FileKind kind = air::recognise(file, t);
        switch (kind) {
            case air::FileKind::Void:
                out.kind = "void";
                readVoid(file, out);
                break;
            case air::FileKind::Refund:
                out.kind = "refund";
                readRefund(file, out);
                break;
            case air::FileKind::NoTicketET:
            case air::FileKind::NoTicketBT:
                out.kind = kind == air::FileKind::NoTicketET ? "ET" : "BT";
                Register_Airfile(s_.connection, "", "", std::to_string(*number), out.kind,
                                 text::formatDate(s_.clock.today()));
                break;
            case air::FileKind::Sale:
                out.kind = "sale";
                readSale(file, out);
                break;
        }
    } catch (const posting::SilentAbort&) {
        out.result = ReadOutcome::Result::Stopped;
    } catch (const std::exception& e) {
        out.result = ReadOutcome::Result::Failed;
        out.error = e.what();
        recordFailure(out);
    }
    return out;
}

void AutomaticReader::post(ReadOutcome& out) {
    s_.posting.post();
    if (s_.posting.wroteRows()) ++out.ticketsPosted;
}

void AutomaticReader::readSale(const air::AirFile& file, ReadOutcome& out) {
    air::ParsedTicket& t = s_.state.ticket;
    air::TicketSlots& slots = s_.state.slots;
    const core::CompanySettings& settings = s_.state.settings;
    air::parseSaleHeader(file, t);
    s_.lookups.IS_Subagent(t.AirPNRIssueSign);
    std::vector<std::string> messages;
    const bool handOver = air::parseSaleBody(file, t, slots, messages);
    for (const auto& m : messages) s_.channel.message(m);
    if (!handOver) {
        out.kind = "RF-sale";
        return;
    }
    t.GenTr = s_.cashier.Get_TR();
    const int count = air::saleTicketCount(t);
    for (int slot = 1; slot <= count && slot <= air::kSlotCount; ++slot) {
        if (!air::takeSaleTicket(t, slots, slot)) continue;
        out.ticket = carrierTicket(t);
        s_.lookups.IS_Subagent(t.AirPNRIssueSign);
        if (t.AirAgentID.empty() || !isWholeNumber(t.AirAgentID)) t.AirAgentID = core::kNoAgencyId;
        db::Query agency(s_.connection, "Select Agency, GenAccNo from agencies where agencyid= :x1");
        agency.setInteger("x1", text::toInteger(t.AirAgentID));
        if (const auto row = agency.open()) {
            t.AirAgentAccno = row->text("GenAccNo");
        } else {
            t.AirAgentID = core::kNoAgencyId;
            t.AirAgentAccno = settings.GenNOFTGLAccNo;
        }
        s_.commission.Commission_Calc(air::wholeNumberOf(t.Aircarriercod, "Aircarriercod"),
                                      air::wholeNumberOf(t.AirAgentID, "AirAgentID"));
        t.AirAgentName = s_.lookups.Get_AgencyName(t.AirAgentID);
        Register_Airfile(s_.connection, t.Aircarriercod, t.Airtktno, std::to_string(s_.state.file.NextairFile),
                         t.AirTktStatus, t.AirIssueDate);
        t.GenOfficeID = s_.lookups.Get_OfficeID(t.AirPNRIssueSign);
        s_.trace.Register_Step_in_Trace_File("Reader" + t.AirTktStatus, carrierTicket(t), s_.state.file.SS,
                                             t.AirAgentID, "0", s_.state.posting.SeqSn);
        post(out);
    }
    air::endSaleRead(t);
}

void AutomaticReader::readRefund(const air::AirFile& file, ReadOutcome& out) {
    air::ParsedTicket& t = s_.state.ticket;
    const core::CompanySettings& settings = s_.state.settings;
    air::parseRefund(file, t, s_.state.slots, s_.clock.today());
    out.ticket = carrierTicket(t);

    db::Query history(s_.connection,
                      {"Select Agentid, tktype, frx,tox1,tox2,tox3,tox4,tox5,tox6,tox7,tox8,tox9,tox10,tox11, clientglaccno, ",
                       "Concat(frx,tox1,tox2,tox3,tox4,tox5,tox6,tox7,tox8,tox9,tox10,tox11) as routex ",
                       "From tkthistory where tktno= :x1 and airlineid= :x2"});
    history.setText("x1", t.Airtktno);
    history.setInteger("x2", air::wholeNumberOf(t.Aircarriercod, "Aircarriercod"));
    if (const auto row = history.open()) {
        t.AirAgentID = row->text("agentid");
        t.AirAgentAccno = row->text("clientglaccno");
        t.AirIssueType = row->text("tktype");
        t.AirtktPorElectronic = air::kElectronic;
        t.AirRouteSE = row->text("routex");
        t.AirR[0] = row->text("Frx");
        for (std::size_t i = 1; i < t.AirR.size(); ++i) t.AirR[i] = row->text("tox" + std::to_string(i));
    } else {
        db::Query sales(s_.connection,
                        {"Select b.r1, b.r2, b.r3, b.r4, b.r5, b.r6, b.r7, b.r8, b.r9, b.r10, b.r11, b.r12, "
                         "a.clientglaccno,a.description, b.tktype ",
                         " from foreigntrans a ", "inner join foredetails b on a.sn=b.usn",
                         "where a.srvscode= :x1 and a.carrier= :x2 and  a.docno= :x4 "});
        sales.setInteger("x1", 1);
        sales.setText("x2", t.Aircarriercod);
        sales.setText("x4", t.Airtktno);
        if (const auto sale = sales.open()) {
            t.AirAgentAccno = sale->text("clientglaccno");
            t.AirIssueType = sale->text("tktype");
            t.AirtktPorElectronic = air::kElectronic;
            t.AirRouteSE = sale->text("description");
            for (std::size_t i = 0; i < t.AirR.size(); ++i) t.AirR[i] = sale->text("r" + std::to_string(i + 1));
        } else {
            t.AirAgentID = core::kNoAgencyId;
            t.AirtktPorElectronic = air::kElectronic;
            t.AirIssueType = air::kDomestic;
        }
    }

    db::Query byAccount(s_.connection, "Select agencyid, Agency, genaccno from agencies where  genaccno= :x2");
    byAccount.setText("x2", t.AirAgentAccno);
    if (const auto agency = byAccount.open()) {
        t.AirAgentAccno = agency->text("genaccno");
        t.AirAgentName = agency->text("Agency");
        // The agency that owns the account sold the ticket: book the refund to it throughout.
        t.AirAgentID = agency->text("agencyid");
    } else {
        t.AirAgentID = core::kNoAgencyId;
        t.AirAgentAccno = settings.GenNOFTGLAccNo;
        db::Query fallback(s_.connection, "Select Agency from agencies where agencyid= :x1");
        fallback.setText("x1", core::kNoAgencyId);
        const auto none = fallback.open();
        t.AirAgentName = none ? none->text("Agency") : "";
    }

    s_.lookups.IS_Subagent(t.Airusersign);
    Register_Airfile(s_.connection, t.Aircarriercod, t.Airtktno, std::to_string(s_.state.file.NextairFile),
                     t.AirTktStatus, t.AirEventDate);
    t.GenTr = s_.cashier.Get_TR();
    s_.commission.Commission_Calc(air::wholeNumberOf(t.Aircarriercod, "Aircarriercod"),
                                  air::wholeNumberOf(t.AirAgentID, "AirAgentID"));
    t.GenOfficeID = s_.lookups.Get_OfficeID(t.Airusersign);
    s_.trace.Register_Step_in_Trace_File("Reader Refunding Procedure", carrierTicket(t), s_.state.file.SS,
                                         t.AirAgentID, "0", s_.state.posting.SeqSn);
    post(out);
}

void AutomaticReader::readVoid(const air::AirFile& file, ReadOutcome& out) {
    air::ParsedTicket& t = s_.state.ticket;
    air::parseVoid(file, t, s_.state.slots, s_.clock.today());
    out.ticket = carrierTicket(t);
    Register_Airfile(s_.connection, t.Aircarriercod, t.Airtktno, std::to_string(s_.state.file.NextairFile),
                     t.AirTktStatus, t.AirEventDate);
    t.GenTr = s_.cashier.Get_TR();
    t.AirFMComm = "0";
    s_.lookups.IS_Subagent(t.Airusersign);
    t.GenOfficeID = s_.lookups.Get_OfficeID(t.Airusersign);
    s_.trace.Register_Step_in_Trace_File("Reader Voiding Procedure", carrierTicket(t), s_.state.file.SS, t.AirAgentID,
                                         "0", s_.state.posting.SeqSn);
    post(out);
}

void AutomaticReader::recordFailure(ReadOutcome& out) {
    // The agency sees in its own books which files need a manual read.
    const std::string detail =
        out.ticket.empty() ? std::filesystem::path(out.path).filename().string() : out.ticket;
    try {
        s_.trace.Register_Step_in_Trace_File("Reader Error", detail, out.error, s_.state.ticket.AirAgentID, "0",
                                             s_.state.posting.SeqSn);
    } catch (const std::exception& e) {
        out.error += " (the error could not be recorded in the trace either: " + std::string(e.what()) + ")";
    }
}

}  // namespace varnok::reading
