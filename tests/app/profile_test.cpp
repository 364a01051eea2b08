// The connection profile rules, as a table of cases over real files.
#include "app/profile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "app/engine.hpp"
#include "support/temp_dir.hpp"

using namespace varnok;
using varnok::testsupport::TempDir;

namespace {

// One row of the table: a std::nullopt profile means that file is not written at all. Server, user
// and port are expected on both settings, while db1 is the first settings' database and db2 the
// second's.
struct ProfileCase {
    const char* name;
    std::optional<std::string> site;      // VKS.txt content
    std::optional<std::string> fallback;  // Varnok.txt content
    app::ProfileResult::Outcome outcome;
    std::string server, user, db1, db2;
    unsigned port;
};

// The sites in this order test the lookup: a key matches whatever its case, and the earlier
// "MISRATA" must win over the later "misrata", so "shadowed_db" and the server "never" should
// appear in no result. The password here is what the Applied and Failed rows expect in both
// settings.
app::ReaderConf conf() {
    app::ReaderConf c;
    c.file = "reader.conf";
    c.password = "from-conf";
    c.sites = {{"MISRATA", "misrata_db", "misrata_user", "10.1.1.20"},
               {"Benghazi", "bgz_db", "bgz_user", "db.benghazi.example"},
               {"misrata", "shadowed_db", "shadowed", "never"}};
    return c;
}

const ProfileCase kCases[] = {
    {"explicit lines win over a known key", "MISRATA\n\nsrv.agency.ly\nagency\nclerk\n", std::nullopt,
     app::ProfileResult::Outcome::Applied, "srv.agency.ly", "clerk", "agency", "agency", 3306},
    {"server taken as written, untrimmed", "X\n\n 10.0.0.7 \nagency\nclerk\n", std::nullopt,
     app::ProfileResult::Outcome::Applied, " 10.0.0.7 ", "clerk", "agency", "agency", 3306},
    {"blank line 3: key in any case, first match", "  misrata \n", std::nullopt, app::ProfileResult::Outcome::Applied,
     "10.1.1.20", "misrata_user", "misrata_db", "misrata_db", 3306},
    {"line 3 of only blanks is blank; short, so the site server", "benghazi\n\n   \nagency\nclerk\n", std::nullopt,
     app::ProfileResult::Outcome::Applied, "db.benghazi.example", "bgz_user", "bgz_db", "bgz_db", 3306},
    {"nine blanks are blank yet long enough to stand", "benghazi\n\n         \nagency\n", std::nullopt,
     app::ProfileResult::Outcome::Applied, "         ", "bgz_user", "bgz_db", "bgz_db", 3306},
    {"line 3 of 9 characters with line 5 empty", "MISRATA\n\n10.9.9.99\nagency\n\n", std::nullopt,
     app::ProfileResult::Outcome::Applied, "10.9.9.99", "misrata_user", "misrata_db", "misrata_db", 3306},
    {"line 3 of 8 characters gives the site server", "Misrata\r\n\r\ndbhost01\r\n\r\nclerk\r\n", std::nullopt,
     app::ProfileResult::Outcome::Applied, "10.1.1.20", "misrata_user", "misrata_db", "misrata_db", 3306},
    {"unknown key with incomplete lines stops quietly", "SIRTE\n\nsrv.agency.ly\n\nclerk\n", std::nullopt,
     app::ProfileResult::Outcome::UnknownSite, "localhost", "", "varnokdata", "vkbase", 3306},
    {"only the site file is used when both exist", "MISRATA\n", "other\nuser\n\n\n3310\nx\n",
     app::ProfileResult::Outcome::Applied, "10.1.1.20", "misrata_user", "misrata_db", "misrata_db", 3306},
    {"fall-back file: port and database", std::nullopt, "db.agency.ly\nclerk\nignored\nignored\n 3310 \nbooks\n",
     app::ProfileResult::Outcome::Applied, "db.agency.ly", "clerk", "books", "vkbase", 3310},
    {"fall-back file: blank port and database", std::nullopt, "db.agency.ly\nclerk\n\n\n  \n \n",
     app::ProfileResult::Outcome::Applied, "db.agency.ly", "clerk", "varnokdata16", "vkbase", 3306},
    {"fall-back file of two lines", std::nullopt, "db.agency.ly\nclerk", app::ProfileResult::Outcome::Applied,
     "db.agency.ly", "clerk", "varnokdata16", "vkbase", 3306},
    {"fall-back file with a port that is no number", std::nullopt, "db.agency.ly\nclerk\n\n\n33o6\nbooks\n",
     app::ProfileResult::Outcome::Failed, "db.agency.ly", "clerk", "varnokdata", "vkbase", 3306},
};

}  // namespace

// Each row gets a fresh folder and fresh built-in settings, so no file or value carries over from
// an earlier row, and SCOPED_TRACE names the row that failed.
TEST(Profile, RulesOfBothFiles) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Writing only the files a row holds makes absence part of the case: with no site file the
        // fall-back file is read, and with both present only the site file counts.
        if (c.site) dir.write(app::kSiteProfileName, *c.site);
        if (c.fallback) dir.write(app::kFallbackProfileName, *c.fallback);
        auto first = app::builtInMainSettings();
        auto second = app::builtInSecondSettings();
        // applyProfile changes both settings in place; the result's message is printed when the
        // outcome check fails.
        const auto result = app::applyProfile(dir.path(), conf(), first, second);
        EXPECT_EQ(result.outcome, c.outcome) << result.message;
        EXPECT_EQ(first.server, c.server);
        EXPECT_EQ(second.server, c.server);
        EXPECT_EQ(first.user, c.user);
        EXPECT_EQ(second.user, c.user);
        EXPECT_EQ(first.database, c.db1);
        EXPECT_EQ(second.database, c.db2);
        EXPECT_EQ(first.port, c.port);
        EXPECT_EQ(second.port, c.port);
        // Only UnknownSite is left out of the password check, so Failed rows, too, expect the
        // reader.conf password in both settings.
        if (c.outcome != app::ProfileResult::Outcome::UnknownSite) {
            EXPECT_EQ(first.password, "from-conf");
            EXPECT_EQ(second.password, "from-conf");
        }
        // Both reconnect by themselves after an idle timeout or a server restart.
        EXPECT_TRUE(first.localFailover);
        EXPECT_TRUE(second.localFailover);
    }
}

TEST(Profile, FailedPortNamesTheFileAndLine) {
    TempDir dir;
    dir.write(app::kFallbackProfileName, "h\nu\n\n\n33o6\n");
    auto first = app::builtInMainSettings();
    auto second = app::builtInSecondSettings();
    const auto result = app::applyProfile(dir.path(), conf(), first, second);
    EXPECT_NE(result.message.find("Varnok.txt line 5"), std::string::npos) << result.message;
    EXPECT_NE(result.message.find("'33o6'"), std::string::npos) << result.message;
}

// Three line endings appear in one file (CR LF, a lone CR, LF), and the last line has no ending.
// Asking for six lines pads the four found with two empty strings, while a missing file throws
// rather than reading as empty.
TEST(Profile, LinesEndAtCrLfOrCrLfAndMissingLinesAreEmpty) {
    TempDir dir;
    const auto file = dir.write("p.txt", "a\r\nb\rc\nd");
    EXPECT_EQ(app::readProfileLines(file, 6), (std::vector<std::string>{"a", "b", "c", "d", "", ""}));
    EXPECT_THROW(app::readProfileLines(dir.path() / "missing.txt", 5), std::runtime_error);
}

// Notepad's "Unicode" is UTF-16 with a byte-order mark: such a profile or reader.conf is read
// as the text it holds; one cut in half says to save it as UTF-8.
TEST(Profile, FilesSavedAsUtf16AreReadAndBrokenOnesSaySaveAsUtf8) {
    // Builds the bytes of a UTF-16 file: the byte-order mark, then each code unit as two bytes,
    // low byte first for little-endian. For example, 'M' (0x004D) becomes 4D 00 little-endian and
    // 00 4D big-endian.
    const auto utf16 = [](const std::u16string& text, bool little) {
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (const char16_t c : text) {
            const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
            bytes += little ? std::string{low, high} : std::string{high, low};
        }
        return bytes;
    };
    TempDir dir;
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "UTF-16LE" : "UTF-16BE");
        dir.write(app::kSiteProfileName, utf16(u"MISRATA\r\n\r\nsrv.agency.ly\r\nالكتب\r\nclerk\r\n", little));
        auto first = app::builtInMainSettings();
        auto second = app::builtInSecondSettings();
        const auto result = app::applyProfile(dir.path(), conf(), first, second);
        EXPECT_EQ(result.outcome, app::ProfileResult::Outcome::Applied) << result.message;
        EXPECT_EQ(first.server, "srv.agency.ly");
        EXPECT_EQ(first.database, "الكتب");
        EXPECT_EQ(first.user, "clerk");
    }
    // reader.conf is in UTF-16 too; its single-quoted value keeps the backslash as written, so the
    // loaded password is p, backslash, w.
    const auto conf = dir.write("reader.conf", utf16(u"[database]\r\npassword = 'p\\w'\r\n", true));
    EXPECT_EQ(app::loadReaderConf(conf).password, "p\\w");

    // One extra byte leaves an odd byte count, half a UTF-16 unit at the end. Reading must throw
    // and advise saving as UTF-8 instead of returning text.
    dir.write(app::kSiteProfileName, utf16(u"MISRATA", true) + "\x41");
    try {
        (void)app::readProfileLines(dir.path() / app::kSiteProfileName, 5);
        ADD_FAILURE() << "half a character was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("save it as UTF-8"), std::string::npos) << e.what();
    }
}

// Whoever may change the file that names the server may have the password sent to a server of
// theirs: that is warned about, as for reader.conf.
TEST(Profile, AProfileOthersMayChangeIsWarnedAbout) {
    // Both profile names are checked, since either file can supply the server.
    for (const char* name : {app::kSiteProfileName, app::kFallbackProfileName}) {
        SCOPED_TRACE(name);
        TempDir dir;
        // The same settings are applied twice. With the file writable only by its owner there is
        // no note; made writable by every user, it must give exactly one note.
        const auto file = dir.write(name, "db.agency.ly\nclerk\n\nbooks\nclerk\n");
        auto first = app::builtInMainSettings();
        auto second = app::builtInSecondSettings();
        ::chmod(dir.path().c_str(), 0755);  // a folder every user may enter
        ::chmod(file.c_str(), 0644);
        EXPECT_TRUE(app::applyProfile(dir.path(), conf(), first, second).notes.empty());
        ::chmod(file.c_str(), 0666);
        const auto notes = app::applyProfile(dir.path(), conf(), first, second).notes;
        ASSERT_EQ(notes.size(), 1U);
        EXPECT_NE(notes[0].find("can be changed by every user"), std::string::npos) << notes[0];
    }
}
