// The prologue and dispatch of a posting, the void branch, and the statements the branches share.
#include <algorithm>

#include "db/query.hpp"
#include "posting/posted_before.hpp"
#include "posting/posting_internal.hpp"
#include "posting/ticket_rows.hpp"
#include "text/ascii.hpp"
#include "text/conversion_error.hpp"
#include "text/numbers.hpp"

namespace varnok::posting {
namespace {

// Each pair of adjacent dashes is dropped whole. "A--B" gives "AB", and "A---B" gives "A-B",
// because the index skips past both dashes of a pair.
std::string removeDoubleDashes(std::string s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            ++i;
            continue;
        }
        out += s[i];
    }
    return out;
}

}  // namespace

namespace {

// The two fixed ids get their meaning spelled out in the message; any other id is named as
// trimmed.
std::string agencyInTheBooks(std::string_view id) {
    const std::string trimmed(text::trim(id));
    if (trimmed == core::kNoAgencyId) return "agency 998899 (the walk-in customers' account)";
    if (trimmed == core::kInactiveAgencyId) return "agency 778877 (the stopped agencies' account)";
    return "agency " + trimmed;
}

// Always throws a ConversionError naming the field, with the hint to add the record and reread the
// file.
[[noreturn]] void missingFromTheBooks(const std::string& what, const char* field) {
    throw text::ConversionError(what + "; add it to the books and read the file again", "", field);
}

}  // namespace

// A blank account, after trimming, is reported against the agency rather than failing as an empty
// number.
int agencyAccount(std::string_view account, std::string_view agencyId, const char* field) {
    if (text::trim(account).empty()) {
        missingFromTheBooks(agencyInTheBooks(agencyId) + " is not in the books, or has no account (genaccno)", field);
    }
    return wholeOf(account, field);
}

// The mirror case: an account with no agency holding it is reported by its trimmed account number.
int agencyHolding(std::string_view agencyId, std::string_view account, const char* field) {
    if (text::trim(agencyId).empty()) {
        missingFromTheBooks("no agency in the books has the account " + std::string(text::trim(account)), field);
    }
    return wholeOf(agencyId, field);
}

// A PNR currency shorter than three characters, such as "" or "US", falls back to the books'
// currency.
std::string ticketCurrency(const air::ParsedTicket& t, const air::Books& books) {
    return t.AIRPNRCURR.size() >= 3 ? t.AIRPNRCURR : books.currency;
}

// The route cells are concatenated with no separator, trimmed, uppercased, then searched for each
// home code as a substring. A route written "cai..." therefore matches home airport "CAI".
bool commissionOffHome(const std::array<std::string, air::kRoutePoints>& route, int carrier,
                       const std::vector<std::string>& homeAirports) {
    // The rule of two airlines, by their codes: 077 and 176 pay no commission on a route that
    // touches none of the agency's home airports. Without home airports there is no such rule.
    if (carrier != 77 && carrier != 176) return false;
    if (homeAirports.empty()) return false;
    std::string joined;
    for (const auto& c : route) joined += c;
    const std::string upper = text::asciiUpper(text::trim(joined));
    for (const auto& code : homeAirports) {
        if (upper.find(code) != std::string::npos) return false;
    }
    return true;
}

// Empty cells leave dash pairs that removeDoubleDashes drops. An even-length result loses its last
// character, so a joined "CAI-DXB-" (8 characters) becomes "CAI-DXB".
std::string routeText(const std::array<std::string, air::kRoutePoints>& cells) {
    std::string joined;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) joined += '-';
        joined += cells[i];
    }
    std::string route = removeDoubleDashes(std::move(joined));
    if (route.size() % 2 == 0 && !route.empty()) route.pop_back();
    return route;
}

// Concatenated without separators; only dash pairs inside the cells' own text are removed.
std::string routeJoined(const std::array<std::string, air::kRoutePoints>& cells) {
    std::string joined;
    for (const auto& c : cells) joined += c;
    return removeDoubleDashes(std::move(joined));
}

// The carrier code text must equal a listed entry exactly.
bool Posting::excluded() const {
    const std::string& carrier = state_.ticket.Aircarriercod;
    const auto& excluded = state_.books.excludedCarriers;
    return std::find(excluded.begin(), excluded.end(), carrier) != excluded.end();
}

// Excluded carriers and tickets without a status draw no serial number.
bool Posting::drawsSerial() const { return !excluded() && !state_.ticket.AirTktStatus.empty(); }

// The procedure is called with 1 and the serial is read from its "@Pusn" column. No row at all is
// raised as a db::Error carrying the statement.
std::int32_t drawSerial(db::Connection& connection) {
    db::Query usn(connection, "CALL spGetGenUSN(:p1,@pusn)");
    usn.setInteger("p1", 1);
    const auto serial = usn.open();
    if (!serial) throw db::Error(0, "spGetGenUSN returned no serial number", usn.sql());
    return serial->integer("@Pusn");
}

// A void with a zero fare goes to voidBranch first. Only a voided posted sale lets dispatch go on.
// The infant and electronic-exchange zeroing happen before the status branch is picked. An
// exchange is posted only when the file has an airfo1 line.
void Posting::writeRows() {
    core::PostingPlan& plan = plan_;
    if (!prologue()) return;
    const air::ParsedTicket& t = state_.ticket;
    PostingWork& p = work_;

    if (t.AirTktStatus == "VO" && t.AirFare.written() == "0.000" && voidBranch()) return;
    if (plan.AirPaxAge.empty()) plan.AirPaxAge = "ADT";
    if (plan.AirPaxAge == "INF") {
        p.GenAgentComm = 0;
        plan.AirAgentComm = air::Rate::of(0, "0.000");
    }
    const bool electronicExchange = t.AirTktStatus == "EX" && plan.AirtktPorElectronic == air::kElectronic;
    if (electronicExchange) {
        p.GenOfficeComm = 0;
        p.GenAgentComm = 0;
        plan.AirAgentComm = air::Rate::of(0, "0.000");
    }
    if (electronicExchange && !t.airfo1.empty()) {
        exchange();
    } else if (t.AirTktStatus == "RF") {
        refund();
    } else if (t.AirTktStatus == "NW") {
        newTicket();
    }
}

// Returns false only for a missing status, after telling the operator. Everything the branches
// read is set here: the FM commission default, domestic rates, client and vendor accounts, the
// refund agency's name and the route text.
bool Posting::prologue() {
    core::PostingPlan& plan = plan_;
    const air::ParsedTicket& t = state_.ticket;
    PostingWork& p = work_;
    const core::CompanySettings& s = state_.settings;
    if (plan.AirFMComm.empty()) plan.AirFMComm = air::Rate::of(0, "0");
    if (t.AirTktStatus.empty()) {
        zeroCommissionTexts(plan);
        tell(kWrongStatusMessage);
        return false;
    }
    p.AirIssueTypeIndex = 0;

    if (plan.AirIssueType == air::kDomestic) {
        p.AirIssueTypeIndex = 1;
        // Domestic office rate is the domestic rate less the domestic agent rate. For example, 7
        // and 4 give 3. Index 1 marks the route rows as domestic.
        plan.AirOfficeComm = air::generalRate(static_cast<long double>(plan.XXZZDomestic) - plan.XXZZDomAgentComm);
        plan.AirAgentComm = air::generalRate(plan.XXZZDomAgentComm);
    }

    bool inactive = false;
    if (const auto client = agencyRowByText(rows_, connection_, text::trim(plan.AirAgentID))) {
        p.ClientGLAccNo = client->genaccno;
        // Comp_Status set means the agency is stopped. An unlisted agency posts to the settings'
        // GenNOFTGLAccNo.
        inactive = client->Comp_Status;
    } else {
        p.ClientGLAccNo = s.GenNOFTGLAccNo;
    }
    if (inactive) {
        plan.AirAgentID = core::kInactiveAgencyId;
        const AgencyName stopped = lookups_.agencyName(core::kInactiveAgencyId);  // Get_AgencyName
        plan.AirAgentName = stopped.name;
        if (stopped.account) plan.AirAgentGenAccNo = *stopped.account;
        p.ClientGLAccNo = s.GenInactiveGLAccNo;
    }

    // Cleared on every posting, so a previous ticket's refund-agency name cannot carry over.
    p.RFAgencyName.clear();
    if (!s.GenRFAccount.empty()) {
        if (const auto rf = agencyRowByText(rows_, connection_, s.GenRFAccount)) p.RFAgencyName = rf->Agency;
    }

    const auto& airline = vendorRow(rows_, connection_, t.carrier());
    // An airline without a vendor row posts to vendor account "0".
    p.VendorGLAccno = airline ? airline->glaccno : "0";

    p.RouteText = routeText(t.AirRouts);
    return true;
}

// Each value is converted in turn; the first one that fails throws, and nothing is returned.
Posting::Amounts Posting::amounts() const {
    const core::PostingPlan& plan = plan_;
    const air::ParsedTicket& t = state_.ticket;
    Amounts a;
    a.F = valueOf(t.AirFare, "AirFare");
    a.G = valueOf(t.AirGrandTOT, "AirGrandTOT");
    a.W = valueOf(plan.AirGrandTotalWOComm, "AirGrandTotalWOComm");
    a.A = valueOf(plan.AirAgentComm, "AirAgentComm");
    a.O = valueOf(plan.AirOfficeComm, "AirOfficeComm");
    a.NWFee = t.GenFeeNW;
    a.EXFee = t.GenFeeEX;
    return a;
}

// Returns the new row's serial number so the route rows can point at it.
int Posting::postSaleRow(const ForeigntransRow& row) {
    const int usn = writeForeigntrans(connection_, row);
    wrote_ = true;
    return usn;
}

// One foredetails row per call, carrying the route cells as they are and the issue-type index from
// the prologue (0 international, 1 domestic).
void Posting::writeRoute(const std::string& status, const std::array<std::string, air::kRoutePoints>& cells, int usn) {
    const air::ParsedTicket& t = state_.ticket;
    ForedetailsRow d;
    d.usn = usn;
    d.airlineid = t.Aircarriercod;
    d.docno = t.Airtktno;
    d.Status = status;
    d.r = cells;
    d.tktype = work_.AirIssueTypeIndex;
    d.tktclass = t.AirtktClass;
    d.flightno = t.AirFlightNo;
    d.seqsn = work_.SeqSn;
    writeForedetails(connection_, d);
}

// Lists the request dated today under service code "1", then records GenTr as used. GenTr must be
// a whole number for the second step.
void Posting::recordTravelRequest(const char* service) {
    core::PostingPlan& plan = plan_;
    const air::ParsedTicket& t = state_.ticket;
    cashier_.Insert_In_TRList(clock_.today(), plan.GenTr, service, t.AirPNRIssueSign, t.Aircarriercod, plan.AirAgentID,
                              "1", work_.SeqSn);
    cashier_.Update_TR(wholeOf(plan.GenTr, "GenTr"));
}

// Returns true when the void is finished: either already voided, or voided without a posted sale.
// A found sale or exchange is voided in place and false is returned.
bool Posting::voidBranch() {
    const air::ParsedTicket& t = state_.ticket;
    if (voidedBefore(connection_, t.Aircarriercod, t.Airtktno)) return true;
    if (const auto found = soldOrExchanged(connection_, t.Aircarriercod, t.Airtktno)) {
        voidPostedSale(found->text("sn"));
        return false;  // the dispatch goes on; no later status matches "VO"
    }
    voidUnpostedTicket();
    return true;
}

void Posting::zeroSaleRows() {
    const air::ParsedTicket& t = state_.ticket;
    // voidSale always runs first. wrote_ stays true once set, even when no sale row matched.
    wrote_ = voidSale(connection_, t.Aircarriercod, t.Airtktno, work_.VendorGLAccno, true) > 0 || wrote_;
    // The ticket's NW tax rows for this airline are zeroed and marked VO.
    db::Query q(connection_,
                {"update foretax set  ",
                 " fare= :zero, wv= :zero, yr= :zero, yq= :zero , xt= :zero, libya= :zero, status= :voided ",
                 "where  airlineid= :airlineid and status= :sold and docno= :docno "});
    q.setReal("zero", 0);
    q.setText("voided", "VO");
    q.setText("docno", t.Airtktno);
    q.setText("sold", "NW");
    q.setText("airlineid", t.Aircarriercod);
    q.execute();
}

void Posting::voidPostedSale(const std::string& sn) {
    core::PostingPlan& plan = plan_;
    const air::ParsedTicket& t = state_.ticket;
    const PostingWork& p = work_;
    trace_.Register_Step_in_Trace_File("Void Ticket", t.carrierTicket(), t.AirPaxName, plan.AirAgentID, sn, p.SeqSn);
    wrote_ = true;
    zeroSaleRows();
    db::Query agent(connection_,
                    "Update agentmove Set Status= :status, prccomm=0, monycomm=0, debit=0, fare=0, grandtot=0 Where "
                    "DocNo= :docno and airlineid= :airlineid");
    agent.setText("status", "VO");
    agent.setText("docno", t.Airtktno);
    // agentmove is matched on the carrier as a number converted to text, not on Aircarriercod.
    agent.setText("airlineid", std::to_string(t.carrier()));
    agent.execute();
    voidVendorLines(connection_, wholeOf(p.VendorGLAccno, "VendorGLAccno"), t.Airtktno, "NW", true);
    // The cashier's line goes to zero unless a receipt was already written on it.
    const int airline = t.carrier();
    db::Query receipt(connection_,
                      "Select receiptno, status from cashier where airlineid= :airlineid and docno= :docno");
    receipt.setInteger("airlineid", airline);
    receipt.setText("docno", t.Airtktno);
    const auto line = receipt.open();
    // When no cashier line exists the update still runs and matches nothing.
    if (!line || line->text("receiptno").empty()) {
        db::Query zero(
            connection_,
            "Update cashier Set total=0, grandtot=0, dueamount=0 where airlineid= :airlineid and docno= :docno");
        zero.setInteger("airlineid", airline);
        zero.setText("docno", t.Airtktno);
        zero.execute();
    }
}

// Writes a zero-amount cashier line marked VO for a ticket never sold in the books. It then zeroes
// any sale and tax rows and voids the vendor lines. Unlike recordTravelRequest, it marks GenTr
// used before listing it.
void Posting::voidUnpostedTicket() {
    core::PostingPlan& plan = plan_;
    const air::ParsedTicket& t = state_.ticket;
    const PostingWork& p = work_;
    trace_.Register_Step_in_Trace_File("الغاء تذكرة", t.carrierTicket(), "", plan.AirAgentID, "", p.SeqSn);
    wrote_ = true;
    CashierLine cash;
    // Dated by the event date, since a void has no issue date of its own here.
    cash.xdate = t.date(t.AirEventDate, "AirEventDate");
    cash.custid = 0;
    cash.airlineid = t.carrier();
    cash.usn = 0;
    cash.SeqSn = p.SeqSn;
    cash.docno = t.Airtktno;
    cash.opid = t.AirPNRIssueSign;
    cash.status = "1";
    cash.Xgenaccno = plan.AirAgentAccno;
    cash.agentname = "Cash";
    cash.docstatus = "VO";
    cash.vendorgl = p.VendorGLAccno;
    cashier_.insert_into_cashier(cash);
    zeroSaleRows();
    // The vendor account must be a whole number; "0" for an unlisted airline passes.
    const int vendorAccount = wholeOf(p.VendorGLAccno, "VendorGLAccno");
    db::Query refundLine(connection_,
                         "Select Status from vendorstatment where srvstype=1 and vendorid= :vendorid and docno= :docno "
                         "and status= :status");
    refundLine.setText("status", "RF");
    refundLine.setInteger("vendorid", vendorAccount);
    refundLine.setText("docno", t.Airtktno);
    // The refund's line when the ticket was refunded, else every line of the ticket.
    voidVendorLines(connection_, vendorAccount, t.Airtktno,
                    refundLine.open() ? std::optional<std::string>("RF") : std::nullopt, false);
    cashier_.Update_TR(wholeOf(plan.GenTr, "GenTr"));
    cashier_.Insert_In_TRList(clock_.today(), plan.GenTr, "Void Ticket", t.AirPNRIssueSign, t.Aircarriercod,
                              plan.AirAgentID, "1", p.SeqSn);
}

}  // namespace varnok::posting
