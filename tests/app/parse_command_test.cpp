// The parse command over the fixture files: every documented field, as the reader holds it.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "app/ticket_json.hpp"
#include "support/temp_dir.hpp"

using namespace varnok;
using Json = nlohmann::ordered_json;

namespace {

// Every test in this file decodes fixture bytes with this one CP1256 code page, both through
// AirFile::load and through the AirFile built from bytes in memory.
const text::CodePage kCp1256("CP1256");
// The folder comes from VARNOK_FIXTURES_DIR, set at build time, so the tests find the fixtures
// wherever the build tree lies.
const std::filesystem::path kFixtures = std::filesystem::path(VARNOK_FIXTURES_DIR) / "air";
// A fixed "today" keeps the output the same whatever day the suite runs; it is the same date the
// golden test gives parse.
const text::Date kToday{2026, 12, 20};

// Loads a fixture by its bare file name and passes that name on as the file's name, so the
// returned object holds what the parse command would print for it.
Json parse(const std::string& name) {
    return app::parseFileJson(air::AirFile::load(kFixtures / name, kCp1256), name, kToday);
}

// One expected result per fixture: the kind must match exactly, error is a substring of the
// problem, and the number of tickets must match exactly even though each ticket compares only the
// fields it names.
struct FixtureCase {
    const char* file;
    const char* kind;
    const char* error;          // part of the message, or nullptr
    std::vector<Json> tickets;  // only the fields named are compared
};

// A function-local static is built on the first call and reused by every later call, so the table
// of JSON literals is constructed once.
const std::vector<FixtureCase>& cases() {
    static const std::vector<FixtureCase> kCases = {
        {"sale_one_pax_intl.AIR",
         "sale",
         nullptr,
         {{{"Aircarriercod", "235"},
           {"Airtktno", "1234567890"},
           {"AirTktStatus", "NW"},
           {"AirPNR", "TKQ7XA"},
           {"AirPaxName", "BENALI/AHMED MR"},
           {"AirPaxAge", "ADT"},
           {"AirtktPorElectronic", "الكترونية"},
           {"AirIssueType", "خارجية"},
           {"AirDomesticorInter", "TR"},
           {"AirtktcountInFile", "01"},
           {"AirPNRIssue", "0001"},
           {"AirPNRIssueSign", "AH"},
           {"AirIssueDate", "12/12/2026"},
           {"AirFlightDate", "15/12/2026"},
           {"AirEventMonth", "12"},
           {"AirFlightNo", "0652"},
           {"AirtktClass", "Y"},
           {"AirR1", "TIP"},
           {"AirRouts", {"TIP", "IST", "TIP", "", "", "", "", "", "", "", "", ""}},
           {"AirFare", "1100.000"},
           {"AirGrandTOT", "1315.000"},
           {"AirTOTAX", "215"},
           {"AirYR", "  27.500 "},
           {"AirYQ", "   5.000 "},
           {"AirLY", "  10.000 "},
           {"AirWV", "   2.500 "},
           {"AirCP", "0.000"},
           {"Airxt", "170"},
           {"AirFMComm", "5"},
           {"AirFMFixAmount", "0"},
           {"AirAgentID", "100234"},
           {"AirAgentAccno", "0"},
           {"airfo1", ""},
           {"GenFeeNW", 0.0},
           {"AirRemarks", ""},
           {"airFo", ""}}}},
        {"sale_family_domestic.AIR",
         "sale",
         nullptr,
         {{{"AirPaxName", "SALEM/OMAR MR"},
           {"Airtktno", "2000000001"},
           {"AirPaxAge", "ADT"},
           {"AirIssueType", "داخلية"},
           {"AirDomesticorInter", "LY"},
           {"AirFMComm", "0"},
           {"AirFMFixAmount", "20"},
           {"AirCP", "  12.000 "},
           {"Airxt", "12"},
           {"GenFeeNW", 1000.0},
           {"AirAgentID", "100235"}},
          {{"AirPaxName", "SALEM/HIND MISS(CHD)"}, {"Airtktno", "2000000002"}, {"AirPaxAge", "CHD"}},
          {{"AirPaxName", "SALEM/ALI MSTR(INF)"},
           {"Airtktno", "2000000003"},
           {"AirPaxAge", "INF"},
           {"Aircarriercod", "148"}}}},
        // Its total is in dollars: the automatic reader would book it as dinars.
        {"sale_usd_conjunction.AIR",
         "sale",
         "currency: the total is in USD, the books are kept in LYD",
         {{{"Airtktno", "1234567890-91"},
           {"Aircarriercod", "176"},
           {"AirFare", "12125.000"},
           {"AirGrandTOT", "13580.500"},
           {"AirTOTAX", "1455.5"},
           {"Airxt", "1306"},
           {"AirFlightDate", "08/11/2026"},
           {"AirRouts", {"TIP", "DXB", "BKK", "DXB", "TIP", "", "", "", "", "", "", ""}},
           {"AirAgentID", "100236"}}}},
        {"sale_exchange.AIR",
         "sale",
         nullptr,
         {{{"AirTktStatus", "EX"},
           {"AirTktStatus2", "EX"},
           {"airfo1", "1234567890"},
           {"Temptax1", "25.000"},
           {"TempTax2", "12.500"},
           {"TempTax3", "50.000"},
           {"TempTax4", "0.000"},
           {"TempTax9", "0.000"},
           {"AirLY", "0.000"},
           {"AirCP", "  50.000 "},
           {"AirExTax", "37.500"},
           {"Airxt", "37.500"},
           {"AirFare", "97.500"},
           {"AirGrandTOT", "185.000"}}}},
        {"sale_exchange_total_one.AIR",
         "sale",
         nullptr,
         {{{"AirTktStatus", "EX"},
           {"AirExTax", "1.000"},
           {"AirFare", "0.000"},
           {"AirGrandTOT", "1.000"},
           {"Temptax1", "0.000"}}}},
        {"sale_exchange_foreign.AIR",
         "sale",
         nullptr,
         {{{"AirTktStatus", "EX"},
           {"AirGrandTOT", "265.000"},
           {"AirLY", "1.000"},
           {"AirExTax", "15.000"},
           {"Airxt", "14.000"},
           {"AirFare", "250.000"},
           {"Aircarriercod", "057"},
           {"airfo1", "3100000000"}}}},
        // "dec" in lower case is no month: posted, it would carry no flight date.
        {"sale_several_k_fm.AIR",
         "sale",
         "first flight has no date ('15//2026')",
         {{{"AirFare", "150.000"},
           {"AirGrandTOT", "170.000"},
           {"AirYQ", "  10.000 "},
           {"AirFMComm", "3"},
           {"AirFlightDate", "15//2026"},
           {"AirEventMonth", ""},
           {"AirAgentID", "100234"},
           {"AirPNRIssueSign", "SG"}}}},
        {"sale_eleven_segments.AIR",
         "sale",
         nullptr,
         {{{"AirRouts", {"TIP", "TUN", "ALG", "CMN", "MAD", "LIS", "CDG", "FRA", "IST", "CAI", "AMM", "TIP"}},
           {"AirFlightNo", "0700"}}}},
        {"sale_year_end.AIR",
         "sale",
         nullptr,
         {{{"AirIssueDate", "28/12/2026"}, {"AirFlightDate", "05/01/2027"}, {"Aircarriercod", "077"}}}},
        {"refund_with_canx.AIR",
         "refund",
         nullptr,
         {{{"AirTktStatus", "RF"},
           {"Aircarriercod", "235"},
           {"Airtktno", "1234567890"},
           {"AirPaxName", "BENALI/AHMED MR"},
           {"Airusersign", "AH"},
           {"AirRefundDate", "15/12/2026"},
           {"AirRefundYear", "26"},
           {"AirEventDate", "15/12/2026"},
           {"AirIssueDate", "15/12/2026"},
           {"AirPNR", "TKQ7XA"},
           {"AirFare", "1100.000"},
           {"AirFareused", "0.000"},
           {"AirFarerefund", "1100.000"},
           {"Aircanx", "50.000"},
           {"AirTaxRefund", "215.000"},
           {"AirGrandTOT", "1265.000"},
           {"Airxt", "172.5"},
           {"AirAgentID", "0"},
           {"airfo1", "0"},
           {"AirAgentAccno", "0"},
           {"AirR1", ""},
           // "FM*M*5;P1": the commission is 5, not the 51 that the whole line would leave.
           {"AirFMComm", "5"}}}},
        {"refund_two_names_no_canx.AIR",
         "refund",
         nullptr,
         {{{"AirPaxName", "SALEM/OMAR MRSALEM/HIND MRS"},
           {"Aircanx", "0.000"},
           {"AirEventDate", "05/03/2024"},
           {"AirRefundDate", "07/03/2024"},
           {"AirTaxRefund", "42.000"},
           {"Airxt", "12"},
           {"Airusersign", "SG"}}}},
        {"void_two_tickets.AIR",
         "void",
         nullptr,
         {{{"AirTktStatus", "VO"},
           {"AirPaxName", "SALEM/OMAR MR"},
           {"Airtktno", "2000000001"},
           {"Aircarriercod", "148"},
           {"AirAgentName", "VOID"},
           {"AirIssueType", "خارجية"},
           {"AirFare", "0.000"},
           {"AirGrandTOT", "0.000"},
           {"AirFMComm", "0"},
           {"AirEventDate", "05/03/2026"},
           {"Airusersign", "SG"},
           {"AirPNR", "LNF4M1"},
           {"AirAgentID", "0"}},
          // Every ticket a void lists is voided, each with the passenger beside it.
          {{"Airtktno", "2000000002"},
           {"Aircarriercod", "148"},
           {"AirPaxName", "SALEM/HIND MISS(CHD)"},
           {"AirTktStatus", "VO"}}}},
        {"batch_et.AIR", "ET", nullptr, {}},
        {"batch_bt.AIR", "BT", nullptr, {}},
        // A status word the reader does not know, with a date behind it: flagged, never read
        // as a sale that posts nothing.
        {"sale_rf_status.AIR", "unknown-status", "unknown status word 'TKTT'", {}},
        {"error_bad_fare.AIR", "sale", "line 11, columns 7-15: '12.5x' is not a valid amount (AirFare)", {}},
        // The reader stops at the second ticket; parse says so instead of handing both over.
        {"error_bad_carrier_second_ticket.AIR",
         "sale",
         "XX8-2000000095: line 16, columns 4-6: airline code: 'XX8' is not 3 digits",
         {{{"Aircarriercod", "148"}}, {{"Aircarriercod", "XX8"}}}},
        {"error_no_fare_line.AIR", "no-fare", "record without a fare line: not posted", {}},
        {"error_fee_without_number.AIR", "sale", "';' is not a valid amount (GenFeeEX)", {}},
        // Found by fuzzing: the fee error quoted the file's raw Windows-1256 bytes, which
        // made the JSON output invalid UTF-8.
        {"regression_fee_error_arabic_bytes.AIR", "sale", "'مبلغ' is not a valid amount (GenFeeRF)", {}},
    };
    return kCases;
}

}  // namespace

// For each case it checks the kind, that the output is valid UTF-8, the problem text, the exact
// ticket count, each named field, and the twelve route slots of every ticket.
TEST(ParseCommand, EveryFixtureGivesTheDocumentedFields) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.file);
        const Json out = parse(c.file);
        EXPECT_EQ(out["kind"], c.kind);
        // With error_handler_t::strict, nlohmann::json's dump throws on a string that is not valid
        // UTF-8, so this catches raw CP1256 bytes leaking into any field or message.
        EXPECT_NO_THROW((void)out.dump(-1, ' ', false, Json::error_handler_t::strict));
        // The error, or the first flag of a record the reader would not post.
        const std::string problem = app::parseProblem(out);
        // An empty problem means the reader would post every ticket of the file whole.
        if (c.error == nullptr) {
            EXPECT_EQ(problem, "");
        } else {
            // A substring match: the case keeps only the telling part, e.g. "unknown status word
            // 'TKTT'", while the full message may carry more around it.
            EXPECT_NE(problem.find(c.error), std::string::npos) << problem;
        }
        // ASSERT ends the whole test at the first mismatch, since indexing tickets past the end
        // below would go wrong; a case with no tickets, such as batch_et, demands none at all.
        ASSERT_EQ(out["tickets"].size(), c.tickets.size());
        for (std::size_t i = 0; i < c.tickets.size(); ++i) {
            // out is const, and indexing a const nlohmann::json object at a key it lacks is
            // undefined, so the field's presence is asserted first and a missing field fails with
            // its name.
            for (const auto& [field, expected] : c.tickets[i].items()) {
                ASSERT_TRUE(out["tickets"][i].contains(field)) << field;
                // The comparison is between JSON values, so the type counts: GenFeeNW must be the
                // number 1000.0, not "1000", and padded strings such as "  27.500 " must keep
                // their spaces.
                EXPECT_EQ(out["tickets"][i][field], expected) << "ticket " << i + 1 << " " << field;
            }
            // Routes always fill twelve slots, padded with empty strings: TIP, IST, TIP is
            // followed by nine "", and the eleven-segment file fills all twelve.
            EXPECT_EQ(out["tickets"][i]["AirRouts"].size(), 12u);
        }
    }
}

// runCommand runs the built binary through a shell; as the stderr case below shows, out also
// collects what the program writes to stderr.
TEST(ParseCommand, ExitStatusAndOutputOfTheProgram) {
    std::string out;
    const std::string bin = VARNOK_READER_BIN;
    // Two files that both post whole give status 0.
    EXPECT_EQ(testsupport::runCommand(bin + " parse " + (kFixtures / "sale_one_pax_intl.AIR").string() + " " +
                                          (kFixtures / "batch_et.AIR").string(),
                                      out),
              0)
        << out;
    // One object per file and line, in the order of the files.
    std::vector<Json> lines;
    // Output is one compact JSON object per line, so each line must parse alone; pretty-printed
    // output would fail here.
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);) lines.push_back(Json::parse(line));
    // Two lines for two files: a file of kind ET still prints its own line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["file"], (kFixtures / "sale_one_pax_intl.AIR").string());
    EXPECT_EQ(lines[1]["kind"], "ET");
    // error_bad_fare carries a problem, so the status is 1 even though the file was read; --pretty
    // indents by two spaces, as the search text shows.
    EXPECT_EQ(testsupport::runCommand(bin + " parse --pretty " + (kFixtures / "error_bad_fare.AIR").string(), out), 1);
    EXPECT_NE(out.find("{\n  \"file\": "), std::string::npos) << out;
    // A path that does not exist gives status 1 and a message instead of a crash.
    EXPECT_EQ(testsupport::runCommand(bin + " parse /no/such/file.AIR", out), 1);
    EXPECT_NE(out.find("no such file"), std::string::npos);
    // One line on stderr per file that the reader would not post whole.
    EXPECT_EQ(testsupport::runCommand("(" + bin + " parse " + (kFixtures / "record_emd.AIR").string() + " " +
                                          (kFixtures / "sale_one_pax_intl.AIR").string() + " / >/dev/null)",
                                      out),
              1);
    // stdout went to /dev/null inside the subshell, so out holds stderr alone: one line for the
    // EMD record, none for the sale that posts, one for "/", in the order of the arguments.
    EXPECT_EQ(out, (kFixtures / "record_emd.AIR").string() +
                       ": EMD record: not posted\n/: not a plain file (a folder, "
                       "pipe or device by that name)\n");
    // Another agency's books: its currency is the local one, its country's flights domestic.
    EXPECT_EQ(
        testsupport::runCommand(
            bin + " parse --currency KWD --home-country KW " + (kFixtures / "sale_kwd_domestic.AIR").string(), out),
        0)
        << out;
    // A single file without --pretty prints exactly one line, so the whole output parses as one
    // object.
    const Json kuwait = Json::parse(out);
    // Under KWD books the KWD total passes as local money; the same fixture under the default
    // books is flagged for its currency further down.
    EXPECT_EQ(kuwait["tickets"][0]["AirGrandTOT"], "110.250");
    // The home country KW makes this flight domestic, so the issue type is the Arabic word for
    // domestic.
    EXPECT_EQ(kuwait["tickets"][0]["AirIssueType"], "داخلية");
}

// parse tells of each real-world variety what the reader would do with it.
TEST(ParseCommand, RealWorldVarietiesAreNamedOrFlaggedAsTheReaderWouldFlagThem) {
    // first holds string fields checked on the first ticket only; an empty map asks nothing of the
    // tickets.
    struct Case {
        const char* file;
        const char* kind;
        const char* problem;  // nullptr: every ticket would be posted
        std::map<std::string, std::string> first;
    };
    // Each entry names the kind the reader gives the variety and, where it would not post, part of
    // the reason it gives.
    const Case cases[] = {
        {"record_emd.AIR", "EMD", "EMD record: not posted", {}},
        {"record_mco.AIR", "MCO", "MCO record: not posted", {}},
        {"record_invoice.AIR", "invoice", "invoice record (IB): not a ticketing event", {}},
        {"record_page_without_fare.AIR", "page", "page 2 of 3 names no fare line of its own (K-): not posted", {}},
        {"record_page_without_booking.AIR",
         "page",
         "page 2 of 3 without its booking block (no A- line): not posted",
         {}},
        {"record_page_2_of_2.AIR", "sale", nullptr, {{"Airtktno", "1234567891"}, {"AirPaxName", "BENALI/SARA MRS"}}},
        {"record_restore.AIR", "restore", "restore of a voided ticket", {}},
        {"record_refund_cancel.AIR", "refund-cancel", "refund cancelled", {}},
        {"record_net_selling_fare.AIR",
         "net-fare",
         "net/selling fare only: not posted (net fare none, selling fare 'KS-ILYD1100.000 ; LYD1315.000 LYD1315.000')",
         {}},
        {"sale_total_in_kwd.AIR", "sale", "currency: the total is in KWD", {}},
        {"sale_total_in_gbp.AIR", "sale", "currency: the total is in GBP", {}},
        {"refund_commission_amount.AIR", "refund", "235-1234567890: commission: '1A' is an amount", {}},
        {"sale_foid_line.AIR", "sale", nullptr, {{"AirTktStatus", "NW"}, {"airfo1", ""}}},
        {"sale_exchange_fo_without_dash.AIR", "sale", nullptr, {{"AirTktStatus", "EX"}, {"airfo1", "1234567890"}}},
        {"sale_reissue_kftr.AIR",
         "sale",
         nullptr,
         {{"AirTktStatus", "EX"}, {"AirFare", "50.000"}, {"AirGrandTOT", "75.000"}, {"airfo1", "1234567890"}}},
        {"sale_paper_ticket.AIR", "sale", nullptr, {{"Airtktno", "1234567890"}, {"Aircarriercod", "235"}}},
        {"sale_open_first_segment.AIR", "sale", nullptr, {{"AirFlightDate", "22/12/2026"}, {"AirFlightNo", "0653"}}},
        {"sale_usd_fare_lyd_total.AIR", "sale", nullptr, {{"AirFare", "1100.000"}, {"AirGrandTOT", "1315.000"}}},
        {"sale_commission_fm_f.AIR", "sale", nullptr, {{"AirFMComm", "0.00"}}},
        {"sale_commission_amount.AIR", "sale", nullptr, {{"AirFMComm", "0"}, {"AirFMFixAmount", "25"}}},
        {"refund_total_without_semicolon.AIR", "refund", nullptr, {{"AirGrandTOT", "1265.000"}}},
        {"refund_child.AIR", "refund", nullptr, {{"AirPaxAge", "CHD"}}},
        // Another agency's records, under the default books: flagged, never posted as dinars.
        {"sale_kwd_domestic.AIR", "sale", "currency: the total is in KWD, the books are kept in LYD", {}},
        {"refund_kwd.AIR", "refund", "currency: the refund is in KWD", {}},
        // What the reader records, parse says too.
        {"sale_count_short.AIR", "sale", "ticket count: line 4 says 01, the file holds 3 ticket(s)", {}},
        {"sale_passenger_without_ticket.AIR", "sale", "passenger without a ticket", {}},
        {"sale_ticket_without_passenger.AIR", "sale", "ticket without a passenger", {}},
        {"record_without_end_line.AIR", "sale", "incomplete file: no end line (ENDX)", {}},
        {"sale_name_too_long.AIR", "sale", "AirPaxName: 166 characters, more than the 150 the books keep", {}},
    };
    // Same checks as the table above, but fields are looked at only on ticket 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Json out = parse(c.file);
        EXPECT_EQ(out["kind"], c.kind);
        const std::string problem = app::parseProblem(out);
        if (c.problem == nullptr) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
        // The ASSERT before each lookup keeps tickets[0] from being read on an empty array; cases
        // with no fields never reach it.
        for (const auto& [field, value] : c.first) {
            ASSERT_FALSE(out["tickets"].empty());
            EXPECT_EQ(out["tickets"][0][field], value) << field;
        }
    }
    // Bytes that are no AIR record at all are said to be so, not read as a sale.
    const Json junk = app::parseFileJson(air::AirFile(std::string("\x7f"
                                                                  "ELF\x02\x01\x01\0\0",
                                                                  9),
                                                      kCp1256),
                                         "x", kToday);
    // A buffer made of 9 explicit bytes keeps its embedded zero bytes; the result must be kind
    // "not-air" and exactly this problem text, not a substring of it.
    EXPECT_EQ(junk["kind"], "not-air");
    EXPECT_EQ(app::parseProblem(junk), "not an AIR record");
}

// A group booking's pages: each shows which page it is and holds its own passengers, tickets
// and fare (the last page's is a child's).
TEST(ParseCommand, EachPageOfAGroupBookingIsReadAsTheRecordItIs) {
    // One expected page: the "n/m" it reports, its ticket numbers in order, and the fare each of
    // its tickets carries.
    struct Page {
        const char* file;
        const char* page;
        std::vector<std::string> tickets;
        const char* fare;
    };
    // All three pages carry the same booking TKH5GR, yet each holds only its own tickets: 2, 2 and
    // 1.
    for (const Page& p : {Page{"group_page_1_of_3.AIR", "1/3", {"3100000001", "3100000002"}, "1100.000"},
                          Page{"group_page_2_of_3.AIR", "2/3", {"3100000003", "3100000004"}, "1100.000"},
                          Page{"group_page_3_of_3.AIR", "3/3", {"3100000005"}, "825.000"}}) {
        SCOPED_TRACE(p.file);
        const Json out = parse(p.file);
        EXPECT_EQ(out["kind"], "sale");
        // page is a string such as "2/3", read from the record itself.
        EXPECT_EQ(out["page"], p.page);
        EXPECT_EQ(app::parseProblem(out), "");
        // Asserted so the loop below never indexes past the tickets printed.
        ASSERT_EQ(out["tickets"].size(), p.tickets.size());
        for (std::size_t i = 0; i < p.tickets.size(); ++i) {
            EXPECT_EQ(out["tickets"][i]["Airtktno"], p.tickets[i]);
            EXPECT_EQ(out["tickets"][i]["AirPNR"], "TKH5GR");
            EXPECT_EQ(out["tickets"][i]["AirFare"], p.fare);
        }
    }
    // parse returns a non-const temporary, so operator[] inserts null for a missing key; a record
    // without pages passes whether page is absent or null.
    EXPECT_TRUE(parse("sale_one_pax_intl.AIR")["page"].is_null());
}

// Hundreds of damaged inputs per fixture: each must yield a well-formed object, whatever it says
// about them.
TEST(ParseCommand, DamagedFilesNeverCrash) {
    // Fixtures cut short at every line and with bytes overwritten: each must give a kind or
    // an error, never an exception or a crash.
    std::mt19937 random(20261212);
    // Every file in the folder is taken, not only those ending in .AIR.
    for (const auto& entry : std::filesystem::directory_iterator(kFixtures)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Prefixes of 0, 7, 14, … bytes: records cut mid-line, including the empty one.
        for (std::size_t cut = 0; cut < bytes.size(); cut += 7) {
            std::string damaged = bytes.substr(0, cut);
            // One byte of the prefix is set to a random value from 0 to 255; the empty prefix is
            // skipped, since taking a value modulo a size of zero is undefined.
            if (!damaged.empty()) damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
            // Built from memory under the name "x", so no temporary files are needed.
            const Json out = app::parseFileJson(air::AirFile(damaged, kCp1256), "x", kToday);
            // Either a kind or an error must come out as a string: the parser always answers with
            // one or the other.
            EXPECT_TRUE(out["kind"].is_string() || out["error"].is_string());
            // Damaged bytes quoted back in a message must still come out as valid UTF-8.
            EXPECT_NO_THROW((void)out.dump(-1, ' ', false, Json::error_handler_t::strict));
        }
    }
}
