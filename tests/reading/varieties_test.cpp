// Real-world AIR varieties through the automatic reader: each either posts exactly what the
// record holds, or is flagged with a "Reader Error" that names the cause, and is never posted.
#include <fstream>

#include "reader_fixture.hpp"
#include "support/fixtures.hpp"

using varnok::testsupport::ReaderTest;
using namespace varnok;
using Result = reading::ReadOutcome::Result;

namespace {

// One fixture record and what reading it must give: a reason fragment when the record must be
// flagged, or column values the newest foreigntrans row must hold when it must be posted.
struct Variety {
    // File name under the fixtures' air folder. It is dropped as file 1 and used as the trace
    // label, so a failure names its record.
    const char* fixture;
    // Matched with find, so any substring of read.error is enough; it need not be the whole
    // message.
    const char* flag;                         // part of the reason, or nullptr for a posting
    // Only the listed columns are compared, each as text, so a value such as "75.5", "-500" or ""
    // must equal r->text exactly.
    std::map<std::string, std::string> sale;  // foreigntrans columns of the posted ticket
};

// A flagged entry expects a failed read. A nullptr entry expects a read, e.g. sale_foid_line must
// post docno 1234567890 with status NW, an empty exchangetkt, fcrvendprice 1100 and xcurr LYD.
const std::vector<Variety> kVarieties = {
    {"record_emd.AIR", "EMD record: not posted", {}},
    {"record_mco.AIR", "MCO record: not posted", {}},
    {"record_invoice.AIR", "invoice record (IB)", {}},
    {"record_page_without_fare.AIR", "page 2 of 3 names no fare line of its own (K-)", {}},
    {"record_page_without_booking.AIR", "page 2 of 3 without its booking block (no A- line)", {}},
    {"record_restore.AIR", "restore of a voided ticket", {}},
    {"record_refund_cancel.AIR", "refund cancelled", {}},
    {"record_net_selling_fare.AIR", "net/selling fare only", {}},
    {"error_no_fare_line.AIR", "record without a fare line", {}},
    {"sale_total_in_kwd.AIR", "currency: the total is in KWD", {}},
    {"sale_total_in_gbp.AIR", "currency: the total is in GBP", {}},
    {"refund_commission_amount.AIR", "commission: '1A' is an amount", {}},
    // A passenger's identity document is no exchange.
    {"sale_foid_line.AIR",
     nullptr,
     {{"docno", "1234567890"}, {"status", "NW"}, {"exchangetkt", ""}, {"fcrvendprice", "1100"}, {"xcurr", "LYD"}}},
    {"sale_exchange_fo_without_dash.AIR",
     nullptr,
     {{"docno", "1234567899"}, {"status", "EX"}, {"exchangetkt", "1234567890"}}},
    {"sale_reissue_kftr.AIR", nullptr, {{"docno", "1234567898"}, {"status", "EX"}, {"exchangetkt", "1234567890"}}},
    // Each page of a longer record is a record of its own; the last but one ends END.
    {"record_page_1_of_2.AIR", nullptr, {{"docno", "1234567890"}, {"paxname", "BENALI/AHMED MR"}}},
    {"record_page_2_of_2.AIR", nullptr, {{"docno", "1234567891"}, {"paxname", "BENALI/SARA MRS"}}},
    {"sale_paper_ticket.AIR", nullptr, {{"docno", "1234567890"}, {"status", "NW"}}},
    {"sale_open_first_segment.AIR", nullptr, {{"docno", "1234567890"}, {"xfrom", "22/12/2026"}}},
    {"sale_surface_and_unticketed.AIR", nullptr, {{"docno", "1234567890"}, {"description", "TIP-IST-SAW-TIP"}}},
    {"sale_usd_fare_lyd_total.AIR", nullptr, {{"docno", "1234567890"}, {"fcrvendprice", "1100"}, {"xcurr", "LYD"}}},
    {"sale_commission_fm_f.AIR", nullptr, {{"docno", "1234567890"}, {"fmcomm", "0"}}},
    {"sale_commission_amount.AIR", nullptr, {{"docno", "1234567890"}}},
    {"refund_total_without_semicolon.AIR", nullptr, {{"docno", "1234567890"}, {"status", "RF"}}},
    {"refund_child.AIR", nullptr, {{"docno", "1234567890"}, {"status", "RF"}, {"paxage", "CHD"}}},
    // What real records do that a check on layout habits would flag (see the parse tests).
    {"sale_segment_numbers_falling.AIR",
     nullptr,
     {{"docno", "1234567801"}, {"description", "LHR-IST-TIP-IST-LHR"}, {"fcrvendprice", "1500"}, {"vendtax", "120"}}},
    {"sale_segment_gap_and_city_origin.AIR",
     nullptr,
     {{"docno", "1234567802"}, {"description", "KBP-IST-KBP"}, {"fcrvendprice", "900"}, {"vendtax", "75.5"}}},
    {"sale_surface_sector_numbers_mixed.AIR",
     nullptr,
     {{"docno", "1234567803"}, {"description", "TIP-IST-SAW-ESB-TIP"}, {"xfrom", "15/12/2026"}}},
    {"refund_older_refund_lines.AIR", nullptr, {{"docno", "1234567890"}, {"status", "RF"}, {"fcrvendprice", "-500"}}},
    {"sale_blank_lines_between_groups.AIR", nullptr, {{"docno", "2000000012"}, {"paxname", "SALEM/HIND MRS"}}},
    {"sale_lf_only.AIR", nullptr, {{"docno", "2000000012"}, {"fcrvendprice", "300"}}},
    {"sale_endx_without_line_break.AIR", nullptr, {{"docno", "2000000012"}, {"fcrvendprice", "300"}}},
    {"sale_codeshare_shifted_segment.AIR",
     nullptr,
     {{"docno", "1234567805"}, {"paxage", "CHD"}, {"description", "TIP-IST-SAW-TIP"}}},
    {"refund_whole_numbers_fo.AIR", nullptr, {{"docno", "1234567891"}, {"status", "RF"}, {"fcrvendprice", "-500"}}},
};

}  // namespace

// Every variety, flagged or posted, must leave exactly one airfileseqsn row for file 1, so a
// flagged record is still registered as the file it came in.
TEST_F(ReaderTest, EachRealWorldVarietyIsPostedAsTheRecordHoldsItOrFlagged) {
    for (const auto& v : kVarieties) {
        // Attaches the fixture name to every failure inside this iteration.
        SCOPED_TRACE(v.fixture);
        // Called before each drop; the counts below are absolute, so they assume each iteration
        // starts with none of the previous record's rows.
        start();
        drop(1, v.fixture);
        const auto read = readOnce();
        // app::describe(read) is streamed only when the expectation fails, to show the whole
        // outcome.
        EXPECT_EQ(count("airfileseqsn where airfileid = 1"), 1) << app::describe(read);
        // Flagged path: the read fails, the error holds the flag text, exactly one Reader Error
        // trace row exists and no foreigntrans row does. continue then skips the posting checks.
        if (v.flag != nullptr) {
            EXPECT_EQ(read.result, Result::Failed) << app::describe(read);
            EXPECT_NE(read.error.find(v.flag), std::string::npos) << read.error;
            EXPECT_EQ(count("traceop where Operation = 'Reader Error'"), 1);
            EXPECT_EQ(count("foreigntrans"), 0);
            continue;
        }
        // Posting path: the read succeeds and writes no Reader Error trace row.
        EXPECT_EQ(read.result, Result::Read) << app::describe(read);
        EXPECT_EQ(count("traceop where Operation = 'Reader Error'"), 0);
        // Highest sn is taken as the ticket this record posted.
        const auto r = row("select * from foreigntrans order by sn desc");
        // ASSERT returns from the whole test, so a missing row also stops the varieties after this
        // one.
        ASSERT_TRUE(r) << app::describe(read);
        // Streaming the column name shows which one differed.
        for (const auto& [column, value] : v.sale) EXPECT_EQ(r->text(column), value) << column;
    }
}

// Texts the record should not hold: each is flagged by the check it fails, never stored.
TEST_F(ReaderTest, TicketTextsThatCannotBeRightAreFlaggedNotStored) {
    // The fixture as raw bytes; each case edits its own copy and leaves this one untouched.
    const std::string sale = testsupport::fixtureText("sale_one_pax_intl.AIR");
    // from must occur in the fixture text; to replaces its first occurrence; flag is a fragment of
    // the expected error.
    struct Case {
        std::string from, to;
        const char* flag;
    };
    // The NUL case uses the length-taking string constructor (16 characters), since a plain
    // literal would end at the NUL. The airline case turns "T-K235-" into "T-KX35-".
    const Case cases[] = {
        {"T-K235-1234567890", "T-K235-1' OR '1'=", "ticket number: '1' OR '1'=' is not 10 digits"},
        {"BENALI/AHMED MR", std::string("BENALI/AH\0MED MR", 16), "control character in AirPaxName"},
        {"I-001;01BENALI/AHMED MR;;APTIP 0912345678//", "I-001;01BENALI/AHMED MR",
         "passenger name: missing for ticket 235-1234567890"},
        {"T-K235-", "T-KX35-", "airline code: 'X35' is not 3 digits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        start();
        std::string text = sale;
        // If from is not found, find gives npos and replace throws std::out_of_range, ending the
        // test.
        text.replace(text.find(c.from), c.from.size(), c.to);
        // Written as AIR0001.AIR directly, since the edited text is no fixture file.
        air.write("AIR0001.AIR", text);
        const auto read = readOnce();
        EXPECT_EQ(read.result, Result::Failed) << app::describe(read);
        EXPECT_NE(read.error.find(c.flag), std::string::npos) << read.error;
        // A flagged text stores no ticket at all.
        EXPECT_EQ(count("foreigntrans"), 0);
        EXPECT_EQ(count("traceop where Operation = 'Reader Error'"), 1);
    }
}
