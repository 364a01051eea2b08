// Loading, recognising and handing over the tickets of one AIR file, with the few steps in
// which the automatic, foreign-transaction and manual readers differ.
#include "reading/hand_over.hpp"

#include <filesystem>

#include "db/query.hpp"
#include "posting/details.hpp"
#include "reading/sequence.hpp"
#include "text/conversion_error.hpp"
#include "text/numbers.hpp"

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

void FileHandOver::read(const std::string& path, const std::string& traceFile, ReadOutcome& out) {
    traceFile_ = traceFile;
    out.result = ReadOutcome::Result::Read;
    air::ParsedTicket& t = s_.state.ticket;
    try {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            out.kind = "gone";
            return;
        }
        t.resetForFile();
        const air::AirFile file = air::AirFile::load(path, s_.codePage);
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
                Register_Airfile(s_.connection, "", "", std::to_string(s_.state.file.NextairFile), out.kind,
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
}

void FileHandOver::post(ReadOutcome& out) {
    if (post_()) ++out.ticketsPosted;
}

void FileHandOver::readSale(const air::AirFile& file, ReadOutcome& out) {
    air::ParsedTicket& t = s_.state.ticket;
    air::TicketSlots& slots = s_.state.slots;
    const core::CompanySettings& settings = s_.state.settings;
    air::parseSaleHeader(file, t);
    s_.lookups.IS_Subagent(t.AirPNRIssueSign);
    std::vector<std::string> messages;
    const bool handOver =
        air::parseSaleBody(file, t, slots, messages, kind_ == ReaderKind::Manual ? &manual_ : nullptr);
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
        if (kind_ == ReaderKind::Manual) {
            savePerson(slot);
            saveSegments();
        }
        s_.lookups.IS_Subagent(t.AirPNRIssueSign);
        if (t.AirAgentID.empty() || !isWholeNumber(t.AirAgentID)) t.AirAgentID = core::kNoAgencyId;
        if (kind_ == ReaderKind::Foreign) {
            // The foreign-transaction reader keeps the account the sub-agent check left.
            db::Query agency(s_.connection, "Select Agency from agencies where agencyid= :x1");
            agency.setInteger("x1", text::toInteger(t.AirAgentID));
            if (!agency.open()) t.AirAgentID = core::kNoAgencyId;
        } else {
            db::Query agency(s_.connection, "Select Agency, GenAccNo from agencies where agencyid= :x1");
            agency.setInteger("x1", text::toInteger(t.AirAgentID));
            if (const auto row = agency.open()) {
                t.AirAgentAccno = row->text("GenAccNo");
            } else {
                t.AirAgentID = core::kNoAgencyId;
                t.AirAgentAccno = settings.GenNOFTGLAccNo;
            }
        }
        s_.commission.Commission_Calc(air::wholeNumberOf(t.Aircarriercod, "Aircarriercod"),
                                      air::wholeNumberOf(t.AirAgentID, "AirAgentID"));
        t.AirAgentName = s_.lookups.Get_AgencyName(t.AirAgentID);
        if (kind_ != ReaderKind::Manual) {
            Register_Airfile(s_.connection, t.Aircarriercod, t.Airtktno, std::to_string(s_.state.file.NextairFile),
                             t.AirTktStatus, t.AirIssueDate);
        }
        t.GenOfficeID = s_.lookups.Get_OfficeID(t.AirPNRIssueSign);
        s_.trace.Register_Step_in_Trace_File("Reader" + t.AirTktStatus, carrierTicket(t), traceFile_, t.AirAgentID, "0",
                                             s_.state.posting.SeqSn);
        post(out);
    }
    air::endSaleRead(t);
}

void FileHandOver::saveSegments() {
    // One set of segment rows per ticket, carrying that ticket's own number and status:
    // while the segments are read no ticket of the file is known yet.
    const air::ParsedTicket& t = s_.state.ticket;
    for (const auto& segment : manual_.segments) {
        posting::SavetktDetails(s_.connection, t.Aircarriercod, t.Airtktno, t.AirTktStatus, segment);
    }
}

void FileHandOver::savePerson(int slot) {
    const air::ParsedTicket& t = s_.state.ticket;
    posting::PersonDetails p;
    p.xDatex = text::parseDate(t.AirIssueDate);
    p.xairlineid = t.Aircarriercod;
    p.xtktno = t.Airtktno;
    p.xtkstatus = t.AirTktStatus;
    p.xpax = t.AirPaxName;
    p.xaddress = manual_.airxaddress[static_cast<std::size_t>(slot - 1)];
    // The sale's own route, not the route a refund read earlier left in AirRouteSE.
    p.xroute = posting::routeText(t.AirRouts);
    posting::SavePersonDetails(s_.connection, p);
}

void FileHandOver::readRefund(const air::AirFile& file, ReadOutcome& out) {
    air::ParsedTicket& t = s_.state.ticket;
    const core::CompanySettings& settings = s_.state.settings;
    air::parseRefund(file, t, s_.state.slots, s_.clock.today(), kind_ != ReaderKind::Foreign);
    if (kind_ == ReaderKind::Foreign) t.Airusersign = file.cut(6, 22, 23);
    out.ticket = carrierTicket(t);

    db::Query history(
        s_.connection,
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
        std::optional<db::Row> sale;
        if (kind_ == ReaderKind::Foreign) {
            // Only a new sale counts here. The table is named in lower case: a Linux server
            // compares table names with their case.
            db::Query sales(s_.connection,
                            {"Select b.r1, b.r2, b.r3, b.r4, b.r5, b.r6, b.r7, b.r8, b.r9, b.r10, b.r11, b.r12, "
                             "a.clientglaccno,a.description ,b.tktype ",
                             " from foreigntrans a ", "inner join foredetails b on a.sn=b.usn",
                             "where a.srvscode= :x1 and a.carrier= :x2 and a.status= :x3 and a.docno= :x4 "});
            sales.setInteger("x1", 1);
            sales.setText("x2", t.Aircarriercod);
            sales.setText("x3", "NW");
            sales.setText("x4", t.Airtktno);
            sale = sales.open();
        } else {
            db::Query sales(s_.connection,
                            {"Select b.r1, b.r2, b.r3, b.r4, b.r5, b.r6, b.r7, b.r8, b.r9, b.r10, b.r11, b.r12, "
                             "a.clientglaccno,a.description, b.tktype ",
                             " from foreigntrans a ", "inner join foredetails b on a.sn=b.usn",
                             "where a.srvscode= :x1 and a.carrier= :x2 and  a.docno= :x4 "});
            sales.setInteger("x1", 1);
            sales.setText("x2", t.Aircarriercod);
            sales.setText("x4", t.Airtktno);
            sale = sales.open();
        }
        if (sale) {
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

    const bool subAgentFirst = kind_ != ReaderKind::Automatic;
    if (subAgentFirst) s_.lookups.IS_Subagent(t.Airusersign);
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
        // Its own name, not the one the previous ticket left.
        db::Query none(s_.connection, "Select Agency from agencies where agencyid= :x1");
        none.setText("x1", core::kNoAgencyId);
        const auto row = none.open();
        t.AirAgentName = row ? row->text("Agency") : "";
    }
    if (!subAgentFirst) s_.lookups.IS_Subagent(t.Airusersign);

    Register_Airfile(s_.connection, t.Aircarriercod, t.Airtktno, std::to_string(s_.state.file.NextairFile),
                     t.AirTktStatus, t.AirEventDate);
    t.GenTr = s_.cashier.Get_TR();
    s_.commission.Commission_Calc(air::wholeNumberOf(t.Aircarriercod, "Aircarriercod"),
                                  air::wholeNumberOf(t.AirAgentID, "AirAgentID"));
    t.GenOfficeID = s_.lookups.Get_OfficeID(t.Airusersign);
    s_.trace.Register_Step_in_Trace_File(
        kind_ == ReaderKind::Foreign ? "Refunding Procedure" : "Reader Refunding Procedure", carrierTicket(t),
        traceFile_, t.AirAgentID, "0", s_.state.posting.SeqSn);
    post(out);
}

void FileHandOver::readVoid(const air::AirFile& file, ReadOutcome& out) {
    air::ParsedTicket& t = s_.state.ticket;
    air::parseVoid(file, t, s_.state.slots, s_.clock.today());
    if (kind_ == ReaderKind::Foreign) t.Airusersign = file.cut(6, 22, 23);
    if (kind_ == ReaderKind::Manual) t.Airusersign = file.cut(2, 30, 31);
    out.ticket = carrierTicket(t);
    Register_Airfile(s_.connection, t.Aircarriercod, t.Airtktno, std::to_string(s_.state.file.NextairFile),
                     t.AirTktStatus, t.AirEventDate);
    t.GenTr = s_.cashier.Get_TR();
    t.AirFMComm = "0";
    s_.lookups.IS_Subagent(t.Airusersign);
    t.GenOfficeID = s_.lookups.Get_OfficeID(t.Airusersign);
    s_.trace.Register_Step_in_Trace_File("Reader Voiding Procedure", carrierTicket(t), traceFile_, t.AirAgentID, "0",
                                         s_.state.posting.SeqSn);
    post(out);
}

void FileHandOver::recordFailure(ReadOutcome& out) {
    // The agency sees in its own books which files need a manual read.
    const std::string detail = out.ticket.empty() ? std::filesystem::path(out.path).filename().string() : out.ticket;
    try {
        s_.trace.Register_Step_in_Trace_File("Reader Error", detail, out.error, s_.state.ticket.AirAgentID, "0",
                                             s_.state.posting.SeqSn);
    } catch (const std::exception& e) {
        out.error += " (the error could not be recorded in the trace either: " + std::string(e.what()) + ")";
    }
}

}  // namespace varnok::reading
