// Libyan agencies name their folders in Arabic, often with blanks: an AIR folder, a
// sub-agent's folder and a profile folder so named are read, posted from and copied into as any
// other. On Windows a name handed to a narrow (…A) call would come out as question marks.
#include <fstream>

#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "reader_fixture.hpp"
#include "support/fixtures.hpp"

using namespace varnok;
using Result = reading::ReadOutcome::Result;
using testsupport::fixtureText;
using testsupport::ReaderTest;

namespace {

std::string stored(const std::filesystem::path& folder) {
    std::string text = platform::textOf(folder) + platform::kPathSeparator;
    for (auto& c : text) {
        if (c == '/' || c == '\\') c = '_';
    }
    return text;
}

// A text as an SQL literal holds it: a Windows path's backslashes would read as escapes.
std::string literal(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return "'" + out + "'";
}

}  // namespace

TEST_F(ReaderTest, ArabicFolderNamesAreReadPostedAndCopied) {
    testsupport::TempDir root("vtarabic");
    const auto airFolder = root.path() / platform::pathOf("تذاكر اليوم");
    const auto agentFolder = root.path() / platform::pathOf("وكيل فرعي");
    const auto profileFolder = root.path() / platform::pathOf("ملف Varnok الشركة");
    for (const auto& f : {airFolder, agentFolder, profileFolder}) std::filesystem::create_directories(f);

    database->sql("UPDATE geninfo SET airfilepath = " + literal(stored(airFolder)) + ";" +
                  "INSERT INTO subagent (userid, usersign, rizft, agentpath) VALUES ('X', 'AH', '100236', " +
                  literal(platform::textOf(agentFolder)) + ");");
    for (const char* name : {"VKS.txt", "reader.conf"}) {
        std::filesystem::copy_file(profile.path() / name, profileFolder / name);
    }
    std::ofstream(airFolder / "AIR0001.AIR", std::ios::binary) << fixtureText("sale_one_pax_intl.AIR");
    std::ofstream(agentFolder / "AIR0001.AIR") << "an older copy";  // replaced, not kept

    engine = std::make_unique<app::Engine>(channel, clock);
    const auto started = engine->startup(profileFolder);
    ASSERT_TRUE(started.settingsLoaded);
    EXPECT_NE(started.profileSource.find("ملف Varnok الشركة"), std::string::npos) << started.profileSource;
    EXPECT_EQ(engine->state().settings.GenAirFilePath, platform::textOf(airFolder) + platform::kPathSeparator);
    cycle = std::make_unique<app::PollingCycle>(*engine);

    const auto read = readOnce();
    EXPECT_EQ(read.result, Result::Read) << app::describe(read);
    EXPECT_EQ(read.ticketsPosted, 1);
    EXPECT_EQ(count("foreigntrans where docno = '1234567890'"), 1);
    // The window's Agent Path shows the sub-agent's folder the read found.
    EXPECT_EQ(engine->state().carry.agentFolder, platform::textOf(agentFolder));
    // The sub-agent's copy is there whole, and nothing was left under a temporary name.
    std::ifstream copy(agentFolder / "AIR0001.AIR", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), std::istreambuf_iterator<char>()),
              fixtureText("sale_one_pax_intl.AIR"));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(agentFolder)) ++entries;
    EXPECT_EQ(entries, 1);
}
