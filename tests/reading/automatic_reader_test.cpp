// Numbered AIR files in a folder become postings, one polling cycle at a time.
#include <thread>

#include "reader_fixture.hpp"
#include "reading/import_list.hpp"
#include "support/fixtures.hpp"

using varnok::testsupport::ReaderTest;
using namespace varnok;
using Result = reading::ReadOutcome::Result;

TEST_F(ReaderTest, FilesOfEveryKindBecomePostings) {
    drop(1, "sale_family_domestic.AIR");
    drop(2, "void_two_tickets.AIR");
    drop(3, "sale_one_pax_intl.AIR");
    drop(4, "sale_exchange.AIR");
    drop(5, "refund_with_canx.AIR");
    drop(6, "batch_et.AIR");
    drop(7, "batch_bt.AIR");

    // A sale with three tickets: three registrations, three postings, one travel request.
    auto first = tick();
    ASSERT_EQ(first.reads.size(), 1u);
    auto read = first.reads.front();
    EXPECT_EQ(read.result, Result::Read);
    EXPECT_EQ(read.kind, "sale");
    EXPECT_EQ(read.ticketsPosted, 3);
    EXPECT_EQ(count("airfilestkt where fileno = '1' and status = 'NW' and xdate = '06/12/2026'"), 3);
    EXPECT_EQ(count("foreigntrans where status = 'NW' and tr = 1"), 3);
    EXPECT_EQ(count("trsn where trsn = 1"), 3);
    EXPECT_EQ(count("trlist where trno = 1"), 3);
    expectColumns(row("select * from foreigntrans where docno = '2000000002'"),
                  {{"paxage", "CHD"}, {"clientglaccno", "1202035"}, {"fccompcvalue", "1000"}, {"clientdue", "1342"}});
    expectColumns(row("select * from foreigntrans where docno = '2000000001'"), {{"paxage", "ADT"}});
    expectColumns(row("select * from traceop where Operation = 'ReaderNW' order by id"),
                  {{"Details", "148-2000000001"},
                   {"more1", (air.path() / "AIR0001.AIR").string().substr(0, 25)},
                   {"more2", "100235"},
                   {"usn", "0"},
                   {"seqsn", "0"}});
    EXPECT_EQ(count("airfileseqsn where airfileid = 1 and xdate = '2026-12-13'"), 1);
    EXPECT_EQ(read.fileNumber, 1);
    EXPECT_EQ(first.readerCaption, "AirFile Reader");

    // The void of the first ticket zeroes its sale.
    read = readOnce();
    EXPECT_EQ(read.kind, "void");
    expectColumns(row("select * from foreigntrans where docno = '2000000001'"), {{"status", "VO"}, {"clientdue", "0"}});
    expectColumns(row("select * from airfilestkt where fileno = '2'"), {{"status", "VO"}, {"xdate", "05/03/2026"}});

    readOnce();         // a new ticket
    read = readOnce();  // its exchange
    EXPECT_EQ(read.kind, "sale");
    expectColumns(row("select * from foreigntrans where status = 'EX'"),
                  {{"docno", "1234567899"}, {"exchangetkt", "1234567890"}});

    // The refund finds its sale in the sales book only: the selling agency is booked.
    read = readOnce();
    EXPECT_EQ(read.kind, "refund");
    EXPECT_EQ(read.ticketsPosted, 1);
    expectColumns(
        row("select * from foreigntrans where status = 'RF'"),
        {{"clientglaccno", "1202034"}, {"fcrvendprice", "-1100"}, {"description", "TIP-IST-TIP"}, {"fmcomm", "5"}});
    expectColumns(row("select * from agentmove where Status = 'RF'"),
                  {{"agentid", "100234"}, {"oldagentid", "100234"}});
    expectColumns(row("select * from traceop where Operation = 'Reader Refunding Procedure'"), {{"more2", "100234"}});

    // Files without a ticket are only registered.
    EXPECT_EQ(readOnce().kind, "ET");
    EXPECT_EQ(readOnce().kind, "BT");
    expectColumns(row("select * from airfilestkt where fileno = '6'"),
                  {{"crrid", ""}, {"tktno", ""}, {"status", "ET"}, {"xdate", "13/12/2026"}});
    expectColumns(row("select * from airfilestkt where fileno = '7'"), {{"status", "BT"}});

    // Number 8 is missing: the reader waits at it.
    for (int i = 0; i < 2; ++i) {
        const auto waiting = readOnce();
        EXPECT_EQ(waiting.result, Result::NoFile);
        EXPECT_EQ(waiting.fileNumber, 8);
    }
    EXPECT_EQ(count("airfileseqsn"), 7);
}

TEST_F(ReaderTest, RefundFoundInTheTicketHistoryOrNowhere) {
    database->sql(
        "INSERT INTO tkthistory (tktno, airlineid, Agentid, tktype, frx, tox1, tox2, tox3, tox4, tox5, tox6,"
        " tox7, tox8, tox9, tox10, tox11, clientglaccno) VALUES ('1234567890', 235, '100236', 'خارجية',"
        " 'TIP', 'IST', 'TIP', '', '', '', '', '', '', '', '', '', '1202036');");
    drop(1, "refund_with_canx.AIR");
    drop(2, "refund_two_names_no_canx.AIR");
    EXPECT_EQ(readOnce().ticketsPosted, 1);
    expectColumns(row("select * from foreigntrans where docno = '1234567890'"),
                  {{"clientglaccno", "1202036"}, {"description", "TIP-IST-TIP"}});
    expectColumns(row("select * from foredetails where docno = '1234567890'"),
                  {{"r1", "TIP"}, {"r2", "IST"}, {"r3", "TIP"}, {"tktype", "0"}});
    expectColumns(row("select * from cashier where docno = '1234567890'"),
                  {{"custid", "100236"}, {"description", "TIPISTTIP"}, {"agentname", "Sahara Gate Travel"}});

    // Found nowhere: the no-agency account and that agency's own name, not the previous one's.
    EXPECT_EQ(readOnce().ticketsPosted, 1);
    expectColumns(row("select * from foreigntrans where docno = '2000000001'"),
                  {{"clientglaccno", "1201001"}, {"Paxname", "SALEM/OMAR MRSALEM/HIND MRS"}});
    expectColumns(row("select * from cashier where docno = '2000000001'"),
                  {{"custid", "998899"}, {"agentname", "زبائن نقدي"}});
    expectColumns(row("select * from foredetails where docno = '2000000001'"), {{"tktype", "1"}});
}

TEST_F(ReaderTest, AFailingFileIsConsumedRecordedAndTheNextOneRead) {
    drop(1, "error_bad_fare.AIR");
    drop(2, "error_bad_carrier_second_ticket.AIR");
    drop(3, "sale_one_pax_intl.AIR");
    auto read = readOnce();
    EXPECT_EQ(read.result, Result::Failed);
    // The log and status say where; the trace keeps its short form.
    EXPECT_EQ(read.error, "line 11, columns 7-15: '12.5x' is not a valid amount (AirFare)");
    expectColumns(row("select * from traceop where Operation = 'Reader Error'"),
                  {{"Details", "AIR0001.AIR"}, {"more1", "AirFare: '12.5x' is not a"}, {"usn", "0"}});
    EXPECT_EQ(count("airfileseqsn where airfileid = 1"), 1);
    EXPECT_NE(app::describe(read).find("file 1 ("), std::string::npos);

    // The second ticket's airline is no number: the first ticket stays posted.
    read = readOnce();
    EXPECT_EQ(read.result, Result::Failed);
    EXPECT_EQ(read.ticketsPosted, 1);
    EXPECT_EQ(read.ticket, "XX8-2000000095");
    expectColumns(row("select * from traceop where Operation = 'Reader Error' order by id desc"),
                  {{"Details", "XX8-2000000095"}});
    EXPECT_EQ(count("foreigntrans"), 1);

    EXPECT_EQ(readOnce().result, Result::Read);
    EXPECT_EQ(count("foreigntrans"), 2);

    // The import list has a row for each file, written with its books: the flag in full (the
    // trace cuts it at 25 characters) with the place and field, the tickets that went in, and
    // the record's own bytes.
    EXPECT_EQ(count("varnok_import"), 3);
    expectColumns(row("select * from varnok_import where file_number = 1"),
                  {{"reader", "automatic"},
                   {"file_name", "AIR0001.AIR"},
                   {"outcome", "flagged"},
                   {"reason", "AirFare: '12.5x' is not a valid amount"},
                   {"flag_line", "11"},
                   {"flag_columns", "7-15"},
                   {"flag_field", "AirFare"},
                   {"tickets_posted", "0"},
                   {"still_open", "0"}});
    EXPECT_EQ(row("select record from varnok_import where file_number = 1")->text("record"),
              testsupport::fixtureText("error_bad_fare.AIR"));
    const auto second = row("select * from varnok_import where file_number = 2");
    expectColumns(second,
                  {{"outcome", "flagged"}, {"flag_line", "16"}, {"flag_columns", "4-6"}, {"tickets_posted", "1"}});
    EXPECT_EQ(second->text("documents").find("XX8-2000000095"), std::string::npos) << second->text("documents");
    expectColumns(row("select * from varnok_import where file_number = 3"), {{"outcome", "posted"},
                                                                             {"record_kind", "sale"},
                                                                             {"tickets_listed", "1"},
                                                                             {"tickets_posted", "1"},
                                                                             {"still_open", "0"}});
}

TEST_F(ReaderTest, AFailedPostingIsRecordedAgainstTheAgencyItWasBookedTo) {
    // An inactive agency's ticket is booked to the inactive agencies' account; the server then
    // refuses the sales row, so the posting fails after that replacement.
    std::string content = testsupport::fixtureText("sale_one_pax_intl.AIR");
    content.replace(content.find("RIZFT*100234"), 12, "RIZFT*100237");
    air.write("AIR0001.AIR", content);
    conn.execute(
        "CREATE TRIGGER inject BEFORE INSERT ON foreigntrans FOR EACH ROW SIGNAL SQLSTATE '45000' SET "
        "MESSAGE_TEXT = 'the sales row is refused'");
    const auto read = readOnce();
    EXPECT_EQ(read.result, Result::Failed);
    expectColumns(row("select * from traceop where Operation = 'Reader Error'"),
                  {{"Details", "235-1234567890"}, {"more2", "778877"}});
    EXPECT_EQ(count("foreigntrans"), 0);
}

// A record written in UTF-8 reaches the books in their code page, as the same record written
// in it would: the Arabic name is stored as its Windows-1256 letters, not as UTF-8 bytes.
TEST_F(ReaderTest, AUtf8RecordIsStoredInTheBooksCodePage) {
    drop(1, "sale_utf8_arabic_name.AIR");
    const auto read = readOnce();
    ASSERT_EQ(read.result, Result::Read) << app::describe(read);
    EXPECT_EQ(row("select hex(Paxname) as h from foreigntrans where docno = '1234567890'")->text("h"),
              "C8E420DAE1ED2FC3CDE3CF");
}

TEST_F(ReaderTest, ExcludedCarrierEndsTheReadQuietly) {
    std::string content = testsupport::fixtureText("sale_one_pax_intl.AIR");
    content.replace(content.find("T-K235"), 6, "T-K368");
    content.replace(content.find("TK 2350"), 7, "XY 3680");  // the airline line names the same airline
    air.write("AIR0001.AIR", content);
    const auto read = readOnce();
    EXPECT_EQ(read.result, Result::Stopped);
    EXPECT_EQ(count("traceop where Operation = 'Reader Error'"), 0);
    EXPECT_EQ(count("foreigntrans"), 0);
    EXPECT_EQ(count("airfileseqsn"), 1);
}

TEST_F(ReaderTest, OverrideBoxAndWrap) {
    drop(5, "sale_one_pax_intl.AIR");
    app::PollingCycle::Boxes five;
    five.number = "5";
    EXPECT_EQ(readOnce(five).result, Result::Read);
    EXPECT_EQ(readOnce(five).result, Result::Read);  // the same file again: posting skips the duplicate
    EXPECT_EQ(count("airfileseqsn where airfileid = 5"), 2);
    EXPECT_EQ(count("airfilestkt where fileno = '5'"), 2);
    EXPECT_EQ(count("foreigntrans"), 1);
    app::PollingCycle::Boxes notANumber;
    notANumber.number = "x5";
    EXPECT_EQ(readOnce(notANumber).result, Result::Failed);
    EXPECT_EQ(readOnce().fileNumber, 6);  // largest stored plus one

    // After 9999 the sequence starts again at 0 with the picture "0000".
    database->sql("INSERT INTO airfileseqsn (xdate, airfileid) VALUES ('2026-12-01', 9999);");
    drop(0, "batch_et.AIR");
    const auto read = readOnce();
    EXPECT_EQ(read.fileNumber, 0);
    EXPECT_EQ(read.kind, "ET");
    EXPECT_EQ(count("airfileseqsn"), 1);
    EXPECT_EQ(readOnce().fileNumber, 1);
}

TEST_F(ReaderTest, AFileStillBeingWrittenWaits) {
    // Settled means unchanged between two looks a second apart by the reader's own clock, so
    // a file dated a day ahead is read like any other.
    start("settle_seconds = 1\n");
    drop(1, "sale_one_pax_intl.AIR");
    std::filesystem::last_write_time(air.path() / "AIR0001.AIR",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(24));
    EXPECT_EQ(readOnce().result, Result::NotSettled);
    EXPECT_EQ(count("airfileseqsn"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(readOnce().result, Result::Read);

    // A backlog written long ago is read at the first look.
    drop(2, "sale_two_pax_three_segments.AIR");
    std::filesystem::last_write_time(air.path() / "AIR0002.AIR",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
    EXPECT_EQ(readOnce().result, Result::Read);
}

TEST_F(ReaderTest, HourlyHeartbeat) {
    struct Step {
        text::Time at;
        int traceRows;
        int triggerRows;
        const char* flag;
    };
    for (const Step& s : {Step{{10, 0, 3}, 1, 1, "1"}, Step{{10, 0, 12}, 2, 1, "1"}, Step{{10, 0, 22}, 3, 1, "1"},
                          Step{{10, 1, 0}, 3, 1, "0"}, Step{{10, 30, 0}, 3, 1, "0"}, Step{{11, 0, 5}, 4, 2, "1"}}) {
        clock.set(text::DateTime{{2026, 12, 13}, s.at});
        tick();
        EXPECT_EQ(count("trace"), s.traceRows) << text::formatTime(s.at);
        EXPECT_EQ(count("traceop where Operation = 'Ticket Reader' and Details = 'Trigger' and usn = 0 and seqsn = 0"),
                  s.triggerRows)
            << text::formatTime(s.at);
        EXPECT_EQ(engine->state().settings.GenFlag, s.flag) << text::formatTime(s.at);
    }
    expectColumns(row("select * from trace order by id desc"), {{"xdate", "13/12/2026"}, {"xtime", "11:00:05"}});
}

TEST_F(ReaderTest, ModeBox) {
    drop(1, "batch_et.AIR");
    drop(2, "batch_et.AIR");
    int foreignRuns = 0;
    std::string foreignNumber;
    cycle->foreignReader = [&](const std::string& number) {
        ++foreignRuns;
        foreignNumber = number;
        return reading::ReadOutcome{};
    };
    const auto box = [](const char* mode) {
        app::PollingCycle::Boxes b;
        b.mode = mode;
        b.foreignNumber = "12";
        return b;
    };

    auto t = tick(box("secret"));  // an operator code left in the box stops reading
    EXPECT_FALSE(t.readerRan);
    EXPECT_TRUE(t.heldByModeBox);
    EXPECT_FALSE(t.readerCaption);
    t = tick(box("F7"));
    EXPECT_TRUE(t.readerRan);
    EXPECT_EQ(foreignRuns, 1);
    EXPECT_EQ(foreignNumber, "12");
    EXPECT_EQ(t.readerCaption, "ForeignTrans Reader");
    EXPECT_EQ(count("airfileseqsn"), 0);
    t = tick(box("A1"));
    ASSERT_EQ(t.reads.size(), 1u);
    EXPECT_EQ(t.reads.front().fileNumber, 1);
    EXPECT_EQ(t.readerCaption, "AirFile Reader");
    EXPECT_EQ(readOnce().fileNumber, 2);

    // The main connection down and the server unreachable: no reader, the same caption.
    auto settings = engine->MyConnection1().settings();
    settings.port = 1;
    engine->MyConnection1().close();
    engine->MyConnection1().configure(settings);
    t = tick();
    EXPECT_FALSE(t.readerRan);
    EXPECT_EQ(t.readerCaption, "AirFile Reader");
}

TEST_F(ReaderTest, ClosedConnectionIsReopenedByTheNextCycle) {
    drop(1, "batch_et.AIR");
    engine->MyConnection1().close();
    EXPECT_EQ(readOnce().kind, "ET");
    EXPECT_TRUE(engine->MyConnection1().connected());
}

TEST_F(ReaderTest, CatchUpReadsSeveralFilesInOneTick) {
    start("settle_seconds = 0\nfiles_per_tick = 0\n");
    for (int n = 1; n <= 3; ++n) drop(n, "batch_et.AIR");
    const auto t = tick();
    ASSERT_EQ(t.reads.size(), 4u);  // three files, then the missing fourth
    EXPECT_EQ(t.reads[3].result, Result::NoFile);
    EXPECT_EQ(count("airfilestkt"), 3);
}

TEST_F(ReaderTest, ATickDuringACycleIsSkipped) {
    // A message box inside a cycle lets timer events through; the cycle must not run twice.
    bool innerSkipped = false;
    cycle->foreignReader = [this, &innerSkipped](const std::string&) {
        innerSkipped = cycle->Timer1Timer().skipped;
        return reading::ReadOutcome{};
    };
    app::PollingCycle::Boxes foreign;
    foreign.mode = "F7";
    EXPECT_FALSE(tick(foreign).skipped);
    EXPECT_TRUE(innerSkipped);
    EXPECT_FALSE(tick(foreign).skipped);  // and the next one runs again
}

// Without its company settings a reader would look in no folder: nothing is read, and the cycle
// loads them as soon as the database holds them, as it waits out any outage.
TEST_F(ReaderTest, NoCompanySettingsNoReadingUntilTheDatabaseHoldsThem) {
    drop(1, "batch_et.AIR");
    conn.execute("CREATE TEMPORARY TABLE geninfo_aside AS SELECT * FROM geninfo");
    conn.execute("DELETE FROM geninfo");
    engine->state().settings = core::CompanySettings{};
    EXPECT_TRUE(tick().reads.empty());
    EXPECT_EQ(count("airfileseqsn"), 0);
    ASSERT_TRUE(cycle->outage());
    EXPECT_EQ(cycle->outage()->of, app::PollingCycle::Outage::Of::Settings);

    conn.execute("INSERT INTO geninfo SELECT * FROM geninfo_aside");
    std::this_thread::sleep_until(cycle->outage()->retryAt + std::chrono::milliseconds(50));
    EXPECT_EQ(readOnce().result, Result::Read);
    EXPECT_FALSE(cycle->outage());
    EXPECT_EQ(count("airfileseqsn"), 1);
}

TEST_F(ReaderTest, EachTicketSeesTheAgencyAndAirlineAsTheyAreWhenItIsRead) {
    // The hand-over, the commission and the posting share one read of these rows per ticket;
    // a change made between two files must reach the second file's books.
    drop(1, "sale_one_pax_intl.AIR");
    drop(2, "sale_eleven_segments.AIR");
    ASSERT_EQ(readOnce().ticketsPosted, 1);
    const std::string agency = row("select agentid from agentmove where docno = '1234567890'")->text("agentid");
    const auto before =
        row("select clientglaccno, vendglaccno, fcagentdvalue from foreigntrans where docno = '1234567890'");
    db::Query changeAgency(conn, "UPDATE agencies SET genaccno = '1209999' WHERE agencyid = :agency");
    changeAgency.setText("agency", agency);
    changeAgency.execute();
    conn.execute("UPDATE vendors SET glaccno = '2109999', agentcomm = agentcomm + 1 WHERE code = 235");

    ASSERT_EQ(readOnce().ticketsPosted, 1);
    const auto after =
        row("select clientglaccno, vendglaccno, fcagentdvalue from foreigntrans where docno = '1234500011'");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->text("clientglaccno"), "1209999");
    EXPECT_EQ(after->text("vendglaccno"), "2109999");
    EXPECT_EQ(after->real("fcagentdvalue"), before->real("fcagentdvalue") + 1);
    EXPECT_NE(before->text("clientglaccno"), "1209999");
}

// The import list lets go of a record once it is older than it keeps records; its row stays.
TEST_F(ReaderTest, OldRecordsGoAndTheirRowsStay) {
    conn.execute(
        "INSERT INTO varnok_import (reader, file_number, file_name, host, first_read, last_read, documents, "
        "outcome, record, still_open) VALUES "
        "('automatic', 1, 'AIR0001.AIR', 'h', NOW() - INTERVAL 401 DAY, NOW() - INTERVAL 401 DAY, '', 'posted', "
        "'old bytes', 0), "
        "('automatic', 2, 'AIR0002.AIR', 'h', NOW() - INTERVAL 399 DAY, NOW() - INTERVAL 399 DAY, '', 'posted', "
        "'kept bytes', 0)");
    EXPECT_EQ(reading::dropOldRecords(conn, 400), 1U);
    EXPECT_EQ(count("varnok_import"), 2);
    EXPECT_EQ(count("varnok_import where file_number = 1 and record is null"), 1);
    EXPECT_EQ(count("varnok_import where file_number = 2 and record = 'kept bytes'"), 1);
    EXPECT_EQ(reading::dropOldRecords(conn, 400), 0U);  // once gone, gone
}
