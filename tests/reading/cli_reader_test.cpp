// once and drain as an IT person runs them: exit statuses and the summary line.
#include <nlohmann/json.hpp>

#include "reader_fixture.hpp"

using varnok::testsupport::ReaderTest;
using varnok::testsupport::runCommand;
using namespace varnok;

namespace {
// Path of the reader binary, fixed at build time; every test here runs it as a separate process
// through a shell command line and reads back its exit status and output.
const std::string kBin = VARNOK_READER_BIN;
}

// The exit statuses in turn: 3 when nothing waits, 0 for a clean once or drain, 1 when any file
// fails, 2 for a bad option. Files are dropped as 1 to 6 so that each run starts where the one
// before stopped.
TEST_F(ReaderTest, OnceAndDrainFromTheCommandLine) {
    testsupport::TempDir runtime;
    // XDG_RUNTIME_DIR points at a throwaway folder, so whatever the reader keeps there starts
    // empty for this test alone.
    const std::string run = "XDG_RUNTIME_DIR=" + runtime.path().string() + " " + kBin;
    const std::string dir = " --profile-dir " + profile.path().string();
    std::string out;
    // 3 keeps "nothing to read" apart from 2, which is checked below as the status of a usage
    // mistake.
    EXPECT_EQ(runCommand(run + " once" + dir, out), 3) << out;  // nothing waiting, not a usage mistake
    EXPECT_NE(out.find("no file waiting"), std::string::npos) << out;

    drop(1, "sale_one_pax_intl.AIR");
    EXPECT_EQ(runCommand(run + " once" + dir, out), 0) << out;
    EXPECT_NE(out.find("sale, 1 ticket(s) posted"), std::string::npos) << out;

    drop(2, "sale_family_domestic.AIR");
    drop(3, "batch_et.AIR");
    EXPECT_EQ(runCommand(run + " drain" + dir, out), 0) << out;
    // File 1 was consumed by the once above, so this drain counts only files 2 and 3.
    EXPECT_NE(out.find("drain: 2 file(s) read, 3 ticket(s) posted, 0 failed"), std::string::npos) << out;

    drop(4, "error_bad_fare.AIR");
    drop(5, "batch_bt.AIR");
    // One failed file is enough for the drain to exit 1, even though the summary also counts the
    // other file it read.
    EXPECT_EQ(runCommand(run + " drain" + dir, out), 1) << out;
    EXPECT_NE(out.find("drain: 2 file(s) read, 0 ticket(s) posted, 1 failed"), std::string::npos) << out;
    EXPECT_NE(out.find("'12.5x' is not a valid amount (AirFare)"), std::string::npos) << out;

    drop(6, "error_bad_fare.AIR");
    // Another copy of the bad fare, under the next number, fails once with 1 and not with 3: a
    // failure is not the same as "nothing waiting".
    EXPECT_EQ(runCommand(run + " once" + dir, out), 1) << out;

    // A mode that selects no reader is a mistake, said as one; "foreign" runs the other sequence
    // from 1.
    EXPECT_EQ(runCommand(run + " once --mode secret" + dir, out), 2) << out;
    EXPECT_NE(out.find("--mode: 'secret' is neither auto nor foreign"), std::string::npos) << out;
    EXPECT_EQ(runCommand(run + " once --mode foreign" + dir, out), 0) << out;
    // The foreign reader keeps its own sequence in airfileseqforetrans, which starts from 1
    // whatever the automatic reader has already read.
    EXPECT_EQ(count("airfileseqforetrans where airfileid = 1"), 1);
}

TEST_F(ReaderTest, OnceAndDrainGiveAFileJustWrittenASecondLook) {
    // settle_seconds = 1 makes a file written a moment ago wait; once and drain still read it,
    // with exit 0 and not 3.
    start("settle_seconds = 1\n");
    testsupport::TempDir runtime;
    const std::string run = "XDG_RUNTIME_DIR=" + runtime.path().string() + " " + kBin;
    const std::string dir = " --profile-dir " + profile.path().string();
    std::string out;
    drop(1, "batch_et.AIR");
    EXPECT_EQ(runCommand(run + " once" + dir, out), 0) << out;
    // File 2 has the same content as file 1, and drain still reads it and file 3.
    drop(2, "batch_et.AIR");
    drop(3, "batch_bt.AIR");
    EXPECT_EQ(runCommand(run + " drain" + dir, out), 0) << out;
    EXPECT_NE(out.find("drain: 2 file(s) read"), std::string::npos) << out;
}

TEST_F(ReaderTest, DaemonStopsCleanlyOnSigterm) {
    testsupport::TempDir runtime;
    drop(1, "batch_et.AIR");
    // The subshell starts the daemon, sends it SIGTERM after 1.5 seconds, and returns its status
    // through wait, so 0 means it stopped cleanly after it had read file 1.
    const std::string command = "(XDG_RUNTIME_DIR=" + runtime.path().string() + " " + kBin +
                                " --headless --profile-dir " + profile.path().string() +
                                " & pid=$!; sleep 1.5; kill -TERM $pid; wait $pid)";
    std::string out;
    EXPECT_EQ(runCommand(command, out), 0) << out;
    EXPECT_NE(out.find("file 1 ("), std::string::npos) << out;
    EXPECT_NE(out.find("stop requested"), std::string::npos) << out;
    EXPECT_EQ(count("airfilestkt"), 1);
}

TEST_F(ReaderTest, WatchedFolderIsReadAsSoonAsAFileAppears) {
    start("settle_seconds = 0\nwatch_folder = true\n");
    testsupport::TempDir runtime;
    // The file is copied in one second after the daemon starts, so it can only have been read
    // within the next 1.5 seconds because the folder was watched.
    const std::string source = (std::filesystem::path(VARNOK_FIXTURES_DIR) / "air" / "batch_et.AIR").string();
    // The first tick finds nothing; the file arrives well before the next 9.5-second tick.
    const std::string command = "(XDG_RUNTIME_DIR=" + runtime.path().string() + " " + kBin +
                                " --headless --profile-dir " + profile.path().string() + " & pid=$!; sleep 1; cp " +
                                source + " " + (air.path() / "AIR0001.AIR").string() +
                                "; sleep 1.5; kill -TERM $pid; wait $pid)";
    std::string out;
    EXPECT_EQ(runCommand(command, out), 0) << out;
    EXPECT_EQ(count("airfilestkt where status = 'ET'"), 1) << out;
}

TEST_F(ReaderTest, ReadVerbReadsOneChosenFile) {
    testsupport::TempDir runtime;
    // The chosen file lies outside the AIR folder, and its number, 12, comes from its name alone.
    const auto chosen = profile.path() / "AIR_12.AIR";
    std::filesystem::copy_file(std::filesystem::path(VARNOK_FIXTURES_DIR) / "air" / "sale_one_pax_intl.AIR", chosen);
    const std::string run = "XDG_RUNTIME_DIR=" + runtime.path().string() + " " + kBin + " read ";
    std::string out;
    EXPECT_EQ(runCommand(run + chosen.string() + " --profile-dir " + profile.path().string(), out), 0) << out;
    EXPECT_NE(out.find("file 12 ("), std::string::npos) << out;
    EXPECT_EQ(count("foreigntrans where docno = '1234567890'"), 1);
    // read posts the ticket but leaves the sequence alone: airfileseqsn stays empty.
    EXPECT_EQ(count("airfileseqsn"), 0);
    EXPECT_EQ(runCommand(run + "/no/such/AIR_1.AIR --profile-dir " + profile.path().string(), out), 1) << out;

    // A bare name not in the current folder is the AIR folder's; read a second time, the ticket
    // is found in the books, and the log says so. The day's count holds the ticket once.
    drop(7, "sale_one_pax_intl.AIR");
    // No AIR0007.AIR exists in the runtime folder, so the bare name falls back to the AIR folder.
    const std::string inRuntime = "cd " + runtime.path().string() + " && ";
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        EXPECT_EQ(runCommand(inRuntime + run + "AIR0007.AIR --profile-dir " + profile.path().string(), out), 0) << out;
        EXPECT_NE(out.find("AIR0007.AIR is not in the current folder; reading " +
                           (air.path() / "AIR0007.AIR").string() + " from the AIR folder"),
                  std::string::npos)
            << out;
    }
    // out holds only the second run's output, which posts nothing and finds the ticket already in
    // the books.
    EXPECT_NE(out.find("sale, 0 ticket(s) posted, 1 already in the books and not posted again"), std::string::npos)
        << out;
    EXPECT_EQ(count("foreigntrans where docno = '1234567890'"), 1);
    EXPECT_EQ(runCommand(inRuntime + run + "AIR0099.AIR --profile-dir " + profile.path().string(), out), 1) << out;
    EXPECT_NE(out.find("AIR0099.AIR: no such file here or in the AIR folder " + air.path().string()), std::string::npos)
        << out;
    const std::string status = "XDG_RUNTIME_DIR=" + runtime.path().string() + " " + kBin + " status --json";
    // 2>/dev/null keeps the log out of out, so that only the JSON text is parsed.
    ASSERT_EQ(runCommand(status + " --profile-dir " + profile.path().string() + " 2>/dev/null", out), 0) << out;
    EXPECT_EQ(nlohmann::json::parse(out)["per_day"][0]["tickets"], 1) << out;
}

// What a typo or a wrong name on the command line gets: a refusal before anything is written,
// never a "Reader Error" row in the books; and status --json answers in JSON whatever happens.
TEST_F(ReaderTest, TheVerbsRespectTheBooks) {
    testsupport::TempDir runtime, elsewhere;
    const std::string run = "XDG_RUNTIME_DIR=" + runtime.path().string() + " " + kBin;
    const std::string dir = " --profile-dir " + profile.path().string();
    // empty.AIR has no number in its name, and the directory named AIR0003.AIR has a valid name
    // but is not a plain file; both must be refused with status 1.
    const auto noNumber = elsewhere.write("empty.AIR", "");
    std::filesystem::create_directory(elsewhere.path() / "AIR0003.AIR");
    struct Case {
        std::string file;
        std::string says;
    };
    for (const Case& c : {Case{noNumber.string(), "not an AIR file name"},
                          Case{(elsewhere.path() / "AIR0003.AIR").string(), "not a plain file"}}) {
        SCOPED_TRACE(c.file);
        std::string out;
        EXPECT_EQ(runCommand(run + " read " + c.file + dir, out), 1) << out;
        EXPECT_NE(out.find(c.file + ": " + c.says), std::string::npos) << out;
    }
    // Neither refusal wrote a trace row, so traceop is still empty.
    EXPECT_EQ(count("traceop"), 0);

    // JSON whatever happens: a date in ISO 8601 when all is well, an "error" when it is not.
    drop(1, "batch_et.AIR");
    std::string out;
    ASSERT_EQ(runCommand(run + " drain" + dir, out), 0) << out;
    ASSERT_EQ(runCommand("(" + run + " status --json" + dir + " 2>/dev/null)", out), 0) << out;
    const auto status = nlohmann::json::parse(out);
    const std::string readOn = status["last_files"][0]["read_on"];
    // read_on must be a YYYY-MM-DD date: 10 characters with '-' at index 4, and the same as the
    // first per_day date.
    EXPECT_EQ(readOn.size(), 10u) << readOn;
    EXPECT_EQ(readOn[4], '-') << readOn;
    EXPECT_EQ(readOn, status["per_day"][0]["date"]) << out;
    // A folder with no profile and a mode that does not exist: each time status must exit nonzero
    // and still print a JSON object with a non-empty "error".
    for (const auto& [what, command] :
         {std::pair{"no profile", run + " status --json --profile-dir " + elsewhere.path().string()},
          std::pair{"a bad mode", run + " status --json --mode nonsense" + dir}}) {
        SCOPED_TRACE(what);
        EXPECT_NE(runCommand("(" + command + " 2>/dev/null)", out), 0) << out;
        nlohmann::json j;
        ASSERT_NO_THROW(j = nlohmann::json::parse(out)) << out;
        EXPECT_TRUE(j.contains("error")) << out;
        EXPECT_FALSE(j["error"].get<std::string>().empty()) << out;
    }
}
