// The operator unlock code: only its salted hash is kept.
#include "app/unlock_code.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

using namespace varnok;

TEST(UnlockCode, HashMatchesOnlyItsCode) {
    const std::string stored = app::hashUnlockCode("K9!mqz", 100000);
    EXPECT_TRUE(stored.starts_with("pbkdf2-sha256$100000$"));
    EXPECT_TRUE(app::wellFormedUnlockHash(stored));
    EXPECT_TRUE(app::unlockCodeMatches("K9!mqz", stored));
    EXPECT_FALSE(app::unlockCodeMatches("k9!mqz", stored));
    EXPECT_FALSE(app::unlockCodeMatches("", stored));
    EXPECT_NE(app::hashUnlockCode("K9!mqz", 100000), stored);  // a fresh salt each time
    // An iteration count past what PBKDF2 takes (or would finish in minutes) is no hash of ours.
    std::string tooMany = stored;
    tooMany.replace(std::string("pbkdf2-sha256$").size(), 6, "2147483648");
    std::string slow = stored;
    slow.replace(std::string("pbkdf2-sha256$").size(), 6, "10000001");
    // Too few to hold out against a stolen hash, however well formed.
    const std::string quick = app::hashUnlockCode("K9!mqz", 99999);
    for (const std::string& bad :
         {std::string(), std::string("K9!mqz"), std::string("pbkdf2-sha256$10$00$00"),
          std::string("pbkdf2-sha256$100000$zz$00"), std::string("md5$1$2$3"), tooMany, slow, quick}) {
        EXPECT_FALSE(app::wellFormedUnlockHash(bad)) << bad;
        EXPECT_FALSE(app::unlockCodeMatches("K9!mqz", bad)) << bad;
    }
}

TEST(UnlockCode, HashCodeVerbPrintsTheReaderConfLines) {
    std::string out;
    EXPECT_EQ(testsupport::runCommand("echo 'K9!mqz' | " + std::string(VARNOK_READER_BIN) + " hash-code", out), 0);
    const auto start = out.find("unlock_code = \"");
    ASSERT_NE(start, std::string::npos) << out;
    EXPECT_NE(out.find("[operator]"), std::string::npos);
    const auto hash = out.substr(start + 15, out.find('"', start + 15) - start - 15);
    EXPECT_TRUE(app::unlockCodeMatches("K9!mqz", hash)) << hash;
    EXPECT_EQ(out.find("K9!mqz"), std::string::npos);  // the code itself is never printed
    EXPECT_NE(testsupport::runCommand("printf '' | " + std::string(VARNOK_READER_BIN) + " hash-code", out), 0);
}
