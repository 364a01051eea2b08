// reader.conf: what the IT person writes, and the errors they get when it is wrong.
#include "app/reader_conf.hpp"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/unlock_code.hpp"
#include "platform/files.hpp"
#include "support/temp_dir.hpp"

using namespace varnok;
using varnok::testsupport::TempDir;

namespace {

// Returns the ConfigError text, or an empty string when the file loads. Any other exception
// escapes to the test.
std::string errorOf(const std::filesystem::path& file) {
    try {
        app::loadReaderConf(file);
    } catch (const app::ConfigError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

// Mode 0600 keeps permission warnings out, so the empty warning list shows the content itself drew
// none; sites keep their order in the file.
TEST(ReaderConf, ReadsDatabaseSettingsAndSites) {
    TempDir dir;
    const auto file = dir.write("reader.conf", R"([database]
password = "Xy7-secret"
charset = "latin1"
codepage = "CP1256"
port = 3310

[[site]]
key = "MISRATA"
database = "misrata"
user = "clerk"
server = "10.1.1.20"

[[site]]
key = "Benghazi"
database = "bgz"
user = "bgz"
server = "db.benghazi.example"
)");
    ::chmod(file.c_str(), 0600);
    const auto conf = app::loadReaderConf(file);
    EXPECT_EQ(conf.password, "Xy7-secret");
    EXPECT_EQ(conf.port, 3310u);
    ASSERT_EQ(conf.sites.size(), 2u);
    EXPECT_EQ(conf.sites[1].key, "Benghazi");
    EXPECT_EQ(conf.sites[1].server, "db.benghazi.example");
    EXPECT_TRUE(conf.warnings.empty());
}

// With only an empty password, the rest takes defaults: latin1, CP1256, no port and 400 days kept.
// An explicit 0 days is accepted in place of the default.
TEST(ReaderConf, EmptyPasswordIsAllowedAndDefaultsApply) {
    TempDir dir;
    const auto file = dir.write("reader.conf", "[database]\npassword = \"\"\n");
    ::chmod(file.c_str(), 0600);
    const auto conf = app::loadReaderConf(file);
    EXPECT_EQ(conf.password, "");
    EXPECT_EQ(conf.charset, "latin1");
    EXPECT_EQ(conf.codepage, "CP1256");
    EXPECT_FALSE(conf.port);
    EXPECT_EQ(conf.keepRecordDays, 400U);
    const auto kept = dir.write("reader.conf", "[database]\npassword = \"\"\n[import]\nkeep_record_days = 0\n");
    ::chmod(kept.c_str(), 0600);
    EXPECT_EQ(app::loadReaderConf(kept).keepRecordDays, 0U);  // for ever
}

// Each content overwrites the same path and must fail with a message naming that path and the
// offending key or line, yet never echoing the password, even when the password line itself is
// malformed. An empty file fails like one that lacks the password.
TEST(ReaderConf, ErrorsNameTheFileAndKeyButNeverThePassword) {
    TempDir dir;
    struct Case {
        const char* content;
        const char* mentions;
    };
    for (const Case& c :
         {Case{"[database]\ncharset = \"latin1\"\n", "[database] password"}, Case{"", "[database] password"},
          Case{"[database]\npassword = \"Xy7-secret\"\nport = \"3306\"\n", "'port'"},
          Case{"[database]\npassword = \"Xy7-secret\"\nport = 70000\n", "'port'"},
          Case{"[database]\npassword = \"Xy7-secret\"\n[[site]]\ndatabase = \"x\"\n", "'key'"},
          Case{"[database]\npassword = \"Xy7-secret\"\ntls_required = \"yes\"\n", "'tls_required'"},
          Case{"[database]\npassword = \"Xy7-secret\"\ntls_verify_server_cert = true\n", "'tls_ca'"},
          Case{"[database]\npassword = \"Xy7-secret\"\n[reader]\nmax_file_kb = 0\n", "'max_file_kb'"},
          Case{"[database]\npassword = \"Xy7-secret\"\n[import]\nkeep_record_days = -1\n", "'keep_record_days'"},
          Case{"[database]\npassword = \"Xy7-secret\"\n[import]\nkeep_days = 10\n", "keep_days"},
          Case{"[database]\npassword = \"Xy7-secret\"\nservers = \"db1\"\n", "'servers' must be a list"},
          Case{"[database]\npassword = \"Xy7-secret\"\nservers = [\"db1:x\"]\n", "'db1:x' names no port"},
          Case{"[database]\npassword = \"Xy7-secret\"\n[reader]\nhome_country = \"Kuwait\"\n", "'home_country'"},
          Case{"[database]\npassword = \"Xy7-secret\"\n[reader]\ncurrency = \"kwd\"\n", "'currency'"},
          Case{"[database]\npassword = \"Xy7-secret\n", "line 2"},
          // What the file's syntax cannot read is told in the setting's words, not the parser's.
          Case{"[database]\npassword = \"Xy7-secret\"\nport = thirty\n",
               "line 3: 'port' must be a whole number from 1 to 65535, such as port = 3306, not thirty"},
          Case{"[database]\npassword = \"Xy7-secret\"\n[reader]\nwatch_folder = yes\n",
               "'watch_folder' must be true or false, not yes"},
          Case{"[database]\npassword = Xy7-secret\n", "'password' must be text in quotes"},
          Case{"[database]\npassword = \"Xy7\\-secret\"\n", "write the text between single quotes"}}) {
        const auto file = dir.write("reader.conf", c.content);
        const std::string message = errorOf(file);
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
        EXPECT_EQ(message.find("Xy7-secret"), std::string::npos) << message;
    }
    // A path that was never written is refused as not existing rather than read as an empty file.
    EXPECT_NE(errorOf(dir.path() / "absent.conf").find("does not exist"), std::string::npos);
}

// The installation's modes pass; a warning when a user outside the owner and the service's
// groups can get at the file through every folder above it (read it when it holds a password,
// change it whatever it holds), with the command that fits.
TEST(ReaderConf, WarnsWhenOthersCanReadOrChangeIt) {
    // What restricting a password file means depends on the groups this machine has.
    const std::string restrict = ::getgrnam(platform::kPostingGroup) != nullptr   ? "chown root:varnok-post"
                                 : ::getgrnam(platform::kLookingGroup) != nullptr ? "chown root:varnok"
                                                                                  : "chmod 600";
    // folder and file are the modes set, and group is the file's gid after it is given to root;
    // the messages call gid 65534 nogroup.
    struct Case {
        mode_t folder, file;
        gid_t group;
        const char* warning;  // empty: none
    };
    // Once the package has made its groups, only varnok-post may read the posting password.
    const bool postingGroup = ::getgrnam(platform::kPostingGroup) != nullptr;
    // Without the posting group, a group read of the password file raises no warning, so that row
    // then expects none.
    const char* otherGroupReads = postingGroup ? "can be read by group nogroup" : "";
    // A folder that others cannot enter silences the file's own mode, so the 0750 folders with
    // 0644 and 0606 files give no warning, while a 0711 folder still lets others reach a 0604
    // file. The file's password is empty, and read warnings are still expected.
    for (const Case c : {Case{0755, 0644, 65534, "can be read by every user"}, Case{0750, 0644, 0, ""},
                         Case{0755, 0640, 0, ""}, Case{0755, 0600, 0, ""}, Case{0755, 0640, 65534, otherGroupReads},
                         Case{0711, 0604, 65534, "can be read by every user"},
                         Case{0750, 0606, 0, ""},  // others cannot get through the folder
                         Case{0755, 0602, 0, "can be changed by every user"},
                         Case{0750, 0660, 65534, "can be changed by group nogroup"}, Case{0750, 0660, 0, ""}}) {
        SCOPED_TRACE(std::to_string(c.folder) + " " + std::to_string(c.file) + " gid " + std::to_string(c.group));
        TempDir dir;
        const auto file = dir.write("reader.conf", "[database]\npassword = \"\"\n");
        ::chmod(dir.path().c_str(), c.folder);
        ::chmod(file.c_str(), c.file);
        // Giving the file to root takes root rights, so this test passes only when run with them.
        ASSERT_EQ(::chown(file.c_str(), 0, c.group), 0);
        const auto conf = app::loadReaderConf(file);
        if (std::string(c.warning).empty()) {
            EXPECT_TRUE(conf.warnings.empty()) << conf.warnings[0];
            continue;
        }
        ASSERT_EQ(conf.warnings.size(), 1U);
        EXPECT_NE(conf.warnings[0].find(c.warning), std::string::npos) << conf.warnings[0];
        // Each warning must carry the command that fits: the command chosen above plus the file
        // path for a file every user can read, chgrp to varnok-post for a group read, and a chmod
        // for any change warning.
        const std::string mend = std::string(c.warning).starts_with("can be read by every")
                                     ? restrict + " " + file.string()
                                 : std::string(c.warning).starts_with("can be read by group") ? "chgrp varnok-post"
                                                                                              : "chmod ";
        EXPECT_NE(conf.warnings[0].find(mend), std::string::npos) << conf.warnings[0];
    }
}

// A folder that others may write lets them put a reader.conf of their own in it.
TEST(ReaderConf, AProfileFolderOthersMayChangeIsWarnedAbout) {
    // openPermissions is given the folder itself with no secret. At 0777 it names the folder as
    // the profile folder, and at 0750 it returns nothing.
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    const auto warning = platform::openPermissions(dir.path(), platform::Secret::None);
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find(dir.path().string() + " (the profile folder) can be changed by every user"),
              std::string::npos)
        << *warning;
    ::chmod(dir.path().c_str(), 0750);
    EXPECT_FALSE(platform::openPermissions(dir.path(), platform::Secret::None));
}

// A hash made with only 1000 iterations must be refused on load, and the message names the count,
// the 100000 minimum and the command that makes a new hash.
TEST(ReaderConf, AnUnlockCodeHashedTooQuicklyIsRefused) {
    TempDir dir;
    const auto file = dir.write("reader.conf", "[database]\npassword = \"\"\n[operator]\nunlock_code = \"" +
                                                   app::hashUnlockCode("K9!mqz", 1000) + "\"\n");
    ::chmod(file.c_str(), 0600);
    const std::string message = errorOf(file);
    EXPECT_NE(message.find("'unlock_code' is hashed with 1000 iterations, fewer than the 100000"), std::string::npos)
        << message;
    EXPECT_NE(message.find("varnok-reader hash-code"), std::string::npos) << message;
}
