// A stray byte in a record's header lines: the file is posted or flagged, and the flag can always
// be recorded, so one damaged file never holds back the files after it.
#include <fstream>

#include "air/parse_file.hpp"
#include "reader_fixture.hpp"
#include "reading/ticket_unit.hpp"
#include "support/fixtures.hpp"
#include "text/ascii.hpp"

using varnok::testsupport::ReaderTest;
using namespace varnok;
using Result = reading::ReadOutcome::Result;

namespace {

const text::CodePage kCp1256("CP1256");

// The byte offsets of lines 1 to 6 of a record, line ends left out.
std::vector<std::size_t> headerOffsets(const std::string& record) {
    std::vector<std::size_t> offsets;
    std::size_t start = 0;
    for (int line = 1; line <= 6 && start < record.size(); ++line) {
        const std::size_t end = record.find('\n', start);
        for (std::size_t at = start; at < end && record[at] != '\r'; ++at) offsets.push_back(at);
        start = end + 1;
    }
    return offsets;
}

}  // namespace

// Every byte value in every column of lines 1-6: whatever the record then says, the flag's texts
// are ones the books, the log and the status line can take as they stand.
TEST(StrayByte, EveryByteInTheHeaderLinesGivesAFlagTheBooksCanTake) {
    air::ReadContext context;
    context.today = text::Date{2026, 12, 20};
    for (const char* sample : {"void_two_tickets.AIR", "sale_one_pax_intl.AIR", "refund_with_canx.AIR"}) {
        SCOPED_TRACE(sample);
        const std::string record = testsupport::fixtureText(sample);
        int flagged = 0;
        for (const std::size_t at : headerOffsets(record)) {
            for (int b = 0; b < 256; ++b) {
                std::string copy = record;
                copy[at] = static_cast<char>(b);
                const air::ParsedFile parsed = air::parseFile(air::AirFile(copy, kCp1256), context);
                if (!parsed.stop) continue;
                ++flagged;
                try {
                    std::rethrow_exception(parsed.stop->error);
                } catch (const std::exception& e) {
                    const reading::Failure failure = reading::describeFailure(e);
                    ASSERT_FALSE(failure.infrastructure) << failure.error;
                    for (const std::string& text : {failure.error, failure.reason()}) {
                        ASSERT_EQ(text::printable(text), text) << "offset " << at << ", byte " << b;
                        ASSERT_NO_THROW((void)kCp1256.encode(text)) << text;
                    }
                }
            }
        }
        EXPECT_GT(flagged, 0);
    }
}

TEST(StrayByte, PrintableEscapesWhatIsNoCharacterAndKeepsWhatIs) {
    EXPECT_EQ(text::printable("\x89OID"), "\\x89OID");
    EXPECT_EQ(text::printable("A\nB\x7f"), "A\\x0AB\\x7F");
    EXPECT_EQ(text::printable("بن علي"), "بن علي");
    EXPECT_EQ(text::printable("\xD8"), "\\xD8");                    // a lead byte without its follower
    EXPECT_EQ(text::printable("\xED\xA0\x80"), "\\xED\\xA0\\x80");  // a surrogate's form
    EXPECT_EQ(text::printableAscii("AIR 中文 \x89"), "AIR ?? \\x89");
}

// The case found in the field: a void whose status word took a byte above 0x7F was never
// consumed nor flagged, and the sale after it was never read.
TEST_F(ReaderTest, AStrayByteInTheStatusWordIsFlaggedAndTheNextFilePosts) {
    std::string record = testsupport::fixtureText("void_two_tickets.AIR");
    const auto at = record.find(";VOID");
    ASSERT_NE(at, std::string::npos);
    for (int b = 0; b < 256; ++b) {
        record[at + 1] = static_cast<char>(b);
        char name[32];
        std::snprintf(name, sizeof name, "AIR%04d.AIR", b + 1);
        air.write(name, record);
    }
    drop(257, "sale_one_pax_intl.AIR");
    for (int n = 1; n <= 257; ++n) {
        const auto read = readOnce();
        ASSERT_TRUE(read.result == Result::Read || read.result == Result::Failed)
            << "file " << n << ": " << app::describe(read);
    }
    EXPECT_EQ(count("airfileseqsn"), 257);
    // 'V' makes it a void again, of tickets not in the books; every other byte is flagged.
    EXPECT_EQ(count("traceop where Operation = 'Reader Error'"), 255);
    EXPECT_EQ(count("traceop where Operation = 'Reader Error' and more1 like '%x89%'"), 1);
    EXPECT_EQ(count("foreigntrans where docno = '1234567890' and status = 'NW'"), 1);
}

// A text the books' code page has no character for is written as printable ASCII: the file
// named in the row is one an operator chose, and its name may hold anything.
TEST_F(ReaderTest, AReaderErrorTheBooksCannotTakeIsRecordedInPrintableAscii) {
    const auto chosen = profile.path() / "中文 AIR0005.AIR";
    std::string record = testsupport::fixtureText("sale_one_pax_intl.AIR");
    record.replace(record.find("K-FLYD1100.000 "), 15, "K-FLYD11x0.000 ");
    std::ofstream(chosen, std::ios::binary) << record;
    const auto read = engine->manualReader().read(chosen.string());
    EXPECT_EQ(read.result, Result::Failed) << app::describe(read);
    EXPECT_EQ(count("traceop where Operation = 'Reader Error'"), 1);
    EXPECT_EQ(count("foreigntrans"), 0);
}
