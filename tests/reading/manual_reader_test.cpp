// Manual reading of a chosen file, with its segment and passenger rows.
#include "reading/manual_reader.hpp"

#include "reader_fixture.hpp"
#include "text/conversion_error.hpp"

using varnok::testsupport::ReaderTest;
using namespace varnok;
using Result = reading::ReadOutcome::Result;

// Each case pairs a chosen path with the number taken from the digits just before its extension.
// The cases cover both path separators, underscore and zero-padded forms, either extension case
// and a bare name. For example, "AIR00042.txt" and "/srv/air/AIR0042.AIR" both give 42, so leading
// zeros are dropped.
TEST(ManualFileNumber, TakenFromTheChosenName) {
    struct Case {
        const char* path;
        int number;
    };
    for (const Case& c : {Case{"D:\\AIR\\AIR_123.txt", 123}, Case{"D:\\AIR\\AIR00042.txt", 42},
                          Case{"/srv/air/AIR_7.AIR", 7}, Case{"/home/agent/x12345.air", 12345},
                          Case{"/srv/air/AIR0042.AIR", 42}, Case{"AIR00042.txt", 42}, Case{"/srv/air/9.AIR", 9}}) {
        EXPECT_EQ(reading::fileNumberFromPath(c.path), c.number) << c.path;
    }
    // A folder named AIR_ leaves a number text that is no number.
    for (const char* bad : {"/srv/AIR_files/AIR00042.txt", "/srv/air/notes.txt", "a.txt", "/srv/air7/AIR.txt"}) {
        // Each of these names has no digits directly before its extension, so the call throws
        // text::ConversionError instead of returning a default. "/srv/air7/AIR.txt" shows that a
        // digit in a folder name is never taken.
        EXPECT_THROW(reading::fileNumberFromPath(bad), text::ConversionError) << bad;
    }
}

TEST_F(ReaderTest, ManualSaleStoresSegmentsAndPassengers) {
    // The file is copied into the profile folder, not the AIR folder, so the read goes only by the
    // given path. Its name fixes the expected file number at 77.
    const auto chosen = profile.path() / "AIR_77.AIR";
    std::filesystem::copy_file(std::filesystem::path(VARNOK_FIXTURES_DIR) / "air" / "sale_two_pax_three_segments.AIR",
                               chosen);
    const auto read = engine->manualReader().read(chosen.string());
    EXPECT_EQ(read.result, Result::Read);
    EXPECT_EQ(read.fileNumber, 77);
    // Two passengers give two posted tickets. With three segments each, tktdetails should hold 2 ×
    // 3 = 6 rows.
    EXPECT_EQ(read.ticketsPosted, 2);
    // One set of segment rows per ticket, each with that ticket's number and status.
    EXPECT_EQ(count("tktdetails"), 6);
    EXPECT_EQ(count("tktdetails where tktno = '2350000102' and tktstatus = 'NW'"), 3);
    // The first segment row by id for the first ticket. City names keep their fixed-width trailing
    // spaces, and absent fields are stored as empty strings, so trimming or nulls would fail these
    // checks.
    expectColumns(row("select * from tktdetails where tktno = '2350000101' order by id"),
                  {{"airlineid", "235"},
                   {"fairport", "TIP"},
                   {"transient", "O"},
                   {"toairport", "IST"},
                   {"fcity", "TRIPOLI INTL     "},
                   {"tocity", "ISTANBUL         "},
                   {"carrier", "TK"},
                   {"flightno", "0652"},
                   {"fclass", "Y"},
                   {"depdate", "10DEC"},
                   {"deptime", "1030"},
                   {"arrivetime", "1400"},
                   {"arrivedate", "10DEC"},
                   {"bstatus", "OK"},
                   {"bstatus2", "HK"},
                   {"desc0", "S"},
                   {"airplane", "320"},
                   {"bagweight", "2PC"},
                   {"desc1", ""},
                   {"mileto", ""}});
    EXPECT_EQ(count("persondetails"), 2);
    // The first passenger row shares its ticket number and NW status with its segment rows. The
    // route lists four airports for the three segments.
    expectColumns(row("select * from persondetails order by id"), {{"xdate", "03/12/2026"},
                                                                   {"airlineid", "235"},
                                                                   {"tktno", "2350000101"},
                                                                   {"tktstatus", "NW"},
                                                                   {"paxname", "GHANI/SAMIR MR"},
                                                                   {"passportno", ""},
                                                                   {"fulladdress", " 0913334444/E SAMIR@EXAMPLE.LY"},
                                                                   {"routex", "TIP-IST-FRA-TIP"},
                                                                   {"opsign", ""}});
    // One foreign transaction per posted ticket, both with status NW.
    EXPECT_EQ(count("foreigntrans where status = 'NW'"), 2);
    EXPECT_EQ(count("airfilestkt"), 0);  // a manual sale is not registered
    // Nor does the manual sale add a row to airfileseqsn, the table the automatic reader fills per
    // file number.
    EXPECT_EQ(count("airfileseqsn"), 0);
    // The trace row keeps only the first 25 characters of the chosen path, so a longer path is
    // cut, not rejected.
    expectColumns(row("select * from traceop where Operation = 'ReaderNW'"),
                  {{"more1", chosen.string().substr(0, 25)}});
    EXPECT_EQ(engine->state().ticket.AIRPNRCURR, "LYD");
    EXPECT_EQ(engine->state().file.SS, "");  // the automatic reader's position is untouched
}

TEST_F(ReaderTest, ManualReadTakesTheBookingCurrencyAndTheAutomaticReaderForgetsIt) {
    const auto chosen = profile.path() / "AIR00005.AIR";
    std::filesystem::copy_file(std::filesystem::path(VARNOK_FIXTURES_DIR) / "air" / "sale_usd_conjunction.AIR", chosen);
    engine->manualReader().read(chosen.string());
    EXPECT_EQ(engine->state().ticket.AIRPNRCURR, "USD");
    // The posted foreign transaction carries the same USD currency the manual read left in the
    // ticket state.
    expectColumns(row("select * from foreigntrans"), {{"xcurr", "USD"}, {"fcrvendprice", "12125"}});

    // The next automatic posting carries LYD, not the manual read's currency.
    drop(1, "sale_one_pax_intl.AIR");
    // One polling cycle of the automatic reader picks up AIR0001.AIR, dropped just before.
    readOnce();
    expectColumns(row("select * from foreigntrans where docno = '1234567890'"), {{"xcurr", "LYD"}});
}

TEST_F(ReaderTest, ManualVoidAndRefundDifferences) {
    // The void's sign comes from line 2, although the file has a sixth line.
    const auto voidFile = profile.path() / "AIR_3.AIR";
    std::filesystem::copy_file(std::filesystem::path(VARNOK_FIXTURES_DIR) / "air" / "void_two_tickets.AIR", voidFile);
    engine->manualReader().read(voidFile.string());
    EXPECT_EQ(engine->state().ticket.Airusersign, "MK");
    // The registration's fileno 3 comes from the name AIR_3.AIR. Unlike a manual sale, a manual
    // void is registered in airfilestkt.
    expectColumns(row("select * from airfilestkt"), {{"fileno", "3"}, {"status", "VO"}});

    // The refund checks the sub-agent before the agency by account, so the account's agency
    // stands; the automatic reader ends with the sub-agent's id instead.
    database->sql(
        "INSERT INTO subagent (userid, usersign, rizft, agentpath) VALUES ('X', 'AH', '555', '');"
        "INSERT INTO tkthistory (tktno, airlineid, Agentid, tktype, frx, tox1, tox2, tox3, tox4, tox5, tox6,"
        " tox7, tox8, tox9, tox10, tox11, clientglaccno) VALUES ('1234567890', 235, '100234', 'خارجية',"
        " 'TIP', 'IST', '', '', '', '', '', '', '', '', '', '', '1202034');");
    const auto refundFile = profile.path() / "AIR_4.AIR";
    std::filesystem::copy_file(std::filesystem::path(VARNOK_FIXTURES_DIR) / "air" / "refund_with_canx.AIR", refundFile);
    EXPECT_EQ(engine->manualReader().read(refundFile.string()).ticketsPosted, 1);
    // more2 shows which agency the refund was booked to: 100234, the account's agency from
    // tkthistory, not the sub-agent's 555.
    expectColumns(row("select * from traceop where Operation = 'Reader Refunding Procedure'"), {{"more2", "100234"}});

    // This clears the RF rows the manual refund wrote before the same refund file is read
    // automatically as AIR0001.AIR.
    database->sql("DELETE FROM foreigntrans WHERE status = 'RF';");
    drop(1, "refund_with_canx.AIR");
    readOnce();
    // Rows are ordered newest first, so the automatic read's trace row is checked rather than the
    // manual one.
    expectColumns(row("select * from traceop where Operation = 'Reader Refunding Procedure' order by id desc"),
                  {{"more2", "555"}});
}

TEST_F(ReaderTest, ManualReadOfNothingChangesNothing) {
    // An empty path and a path to a file that was never created both end in NoFile.
    EXPECT_EQ(engine->manualReader().read("").result, Result::NoFile);
    EXPECT_EQ(engine->manualReader().read((profile.path() / "AIR_9.AIR").string()).result, Result::NoFile);
    // A sum of zero shows that neither read registered or traced anything.
    EXPECT_EQ(count("airfilestkt") + count("traceop"), 0);
}

TEST_F(ReaderTest, AManualReadOfAFileWithoutANumberFailsOnTheRecord) {
    const auto badName = profile.path() / "notes.txt";
    std::filesystem::copy_file(std::filesystem::path(VARNOK_FIXTURES_DIR) / "air" / "batch_et.AIR", badName);
    const auto read = engine->manualReader().read(badName.string());
    EXPECT_EQ(read.result, Result::Failed);
    // The error quotes the base name of the chosen file, not its full path.
    EXPECT_EQ(read.error, "the chosen file 'notes.txt' has no number before its extension");
    expectColumns(row("select * from traceop where Operation = 'Reader Error'"),
                  {{"Details", "notes.txt"}, {"more1", "the chosen file 'notes.tx"}});
    // A failed manual read registers no ticket.
    EXPECT_EQ(count("airfilestkt"), 0);

    // The reader's own four-digit names read as they are written.
    const auto own = profile.path() / "AIR0042.AIR";
    std::filesystem::copy_file(std::filesystem::path(VARNOK_FIXTURES_DIR) / "air" / "batch_et.AIR", own);
    // A name written as the automatic reader writes its own, AIR%04d, reads back as the number it
    // was written with.
    EXPECT_EQ(engine->manualReader().read(own.string()).fileNumber, 42);
}
