// The platform layer gives the same answers on Linux and on Windows (this suite runs on both,
// the Windows build under Wine): key derivation, the stored unlock code, the one-copy lock,
// stop and reload requests, and the AIR folder's stored form.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "app/company_settings_loader.hpp"
#include "app/unlock_code.hpp"
#include "platform/command_line.hpp"
#include "platform/files.hpp"
#include "platform/key_derivation.hpp"
#include "platform/paths.hpp"
#include "platform/service.hpp"
#include "platform/single_instance.hpp"
#include "support/temp_dir.hpp"
#include "text/ascii.hpp"

using namespace varnok;

TEST(Platform, Pbkdf2Sha256GivesThePublishedVectors) {
    const std::vector<unsigned char> salt{'s', 'a', 'l', 't'};
    EXPECT_EQ(text::lowerHex(platform::pbkdf2Sha256("passwd", salt, 1, 64)),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    const std::vector<unsigned char> nacl{'N', 'a', 'C', 'l'};
    EXPECT_EQ(text::lowerHex(platform::pbkdf2Sha256("Password", nacl, 80000, 64)),
              "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
              "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
    EXPECT_NE(platform::randomBytes(16), platform::randomBytes(16));
}

// A reader.conf written on one platform unlocks the window's code on the other.
TEST(Platform, AStoredUnlockCodeMatchesOnEveryPlatform) {
    const std::string stored =
        "pbkdf2-sha256$100000$000102030405060708090a0b0c0d0e0f$"
        "03660428303d431a73688a2b9be69b6f43fef93dfdb2bafebe4077796cd63162";
    EXPECT_TRUE(app::unlockCodeMatches("K9!mqz", stored));
    EXPECT_FALSE(app::unlockCodeMatches("K9!mqZ", stored));
}

TEST(Platform, OnlyOneCopyHoldsTheLock) {
    testsupport::TempDir dir;
    const std::string name = "platform-test-" + dir.path().filename().string();
    auto first = platform::SingleInstanceGuard::acquire(name);
    ASSERT_TRUE(first);
    EXPECT_FALSE(platform::SingleInstanceGuard::acquire(name)) << "a second holder of " << name;
    first.reset();
    EXPECT_TRUE(platform::SingleInstanceGuard::acquire(name)) << "the lock outlived its holder";
}

// SIGTERM and SIGHUP on Linux; the service's stop and parameter-change controls (and Ctrl-C)
// on Windows: the daemon's wait ends with what was asked.
TEST(Platform, StopAndReloadRequestsEndTheWait) {
    platform::StopRequests requests(30);
    EXPECT_EQ(requests.wait(std::chrono::milliseconds(10)), platform::StopRequests::Event::Timeout);
    platform::StopRequests::requestReload();
    EXPECT_EQ(requests.wait(std::chrono::seconds(5)), platform::StopRequests::Event::Reload);
    EXPECT_FALSE(requests.stopRequested());
    platform::StopRequests::requestStop();
    EXPECT_EQ(requests.wait(std::chrono::seconds(5)), platform::StopRequests::Event::Stop);
    EXPECT_TRUE(requests.stopRequested());
}

// The company settings keep a folder with "_" for each separator: "C:_AIR_" is C:\AIR\ on
// Windows, and a folder with spaces in its name is found as it is.
TEST(Platform, TheStoredAirFolderIsThisSystemsPath) {
    const char sep = platform::kPathSeparator;
    EXPECT_EQ(app::airFolderFromStored("C:_AIR_"), std::string("C:") + sep + "AIR" + sep);
    testsupport::TempDir dir("vtplatform");  // no "_" of its own: it would read as a separator
    const auto folder = dir.path() / "AIR files of the agency";
    std::filesystem::create_directory(folder);
    dir.write("AIR files of the agency/AIR0001.AIR", "AIR-BLK207;7A\r\nENDX\r\n");
    std::string stored = platform::textOf(folder) + sep;
    for (auto& c : stored) {
        if (c == sep) c = '_';
    }
    const auto stamp = platform::stampOf(app::airFolderFromStored(stored) + "AIR0001.AIR");
    ASSERT_TRUE(stamp);
    EXPECT_TRUE(stamp->plainFile);
    EXPECT_EQ(platform::readWholeFile(app::airFolderFromStored(stored) + "AIR0001.AIR", 1024),
              "AIR-BLK207;7A\r\nENDX\r\n");
}

// Every file call takes a UTF-8 name whole: a folder named in Arabic, with blanks, is listed,
// its file read (whole and its tail), stamped and copied into another such folder, and the copy
// leaves nothing under a temporary name.
TEST(Platform, AnArabicFolderIsListedReadAndCopiedInto) {
    testsupport::TempDir dir("vtarabic");
    const std::string sep(1, platform::kPathSeparator);
    const std::string folder = platform::textOf(dir.path()) + sep + "تذاكر اليوم" + sep;
    const std::string target = platform::textOf(dir.path()) + sep + "وكيل";
    std::filesystem::create_directory(platform::pathOf(folder));
    std::filesystem::create_directory(platform::pathOf(target));
    const std::string file = folder + "AIR0001.AIR";
    std::ofstream(platform::pathOf(file), std::ios::binary) << "AIR-BLK207;7A\r\nENDX\r\n";

    EXPECT_TRUE(platform::folderReadable(folder));
    EXPECT_FALSE(platform::readAccess(platform::pathOf(folder)));
    const auto stamp = platform::stampOf(file);
    ASSERT_TRUE(stamp);
    EXPECT_TRUE(stamp->plainFile);
    EXPECT_EQ(platform::readWholeFile(file, 1024), "AIR-BLK207;7A\r\nENDX\r\n");
    EXPECT_EQ(platform::readTail(file, 6), "ENDX\r\n");
    EXPECT_EQ(platform::nameOf(file), "AIR0001.AIR");
    EXPECT_EQ(platform::textOf(platform::pathOf(folder)), folder);

    const auto refused = platform::copyWithoutFollowingLinks(file, target + sep + "AIR0001.AIR");
    EXPECT_FALSE(refused) << *refused;
    EXPECT_EQ(platform::readWholeFile(target + sep + "AIR0001.AIR", 1024), "AIR-BLK207;7A\r\nENDX\r\n");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(platform::pathOf(target))) {
        names.push_back(platform::textOf(e.path().filename()));
    }
    EXPECT_EQ(names, std::vector<std::string>{"AIR0001.AIR"});
    // A copy that cannot be made says why, naming the folder.
    const auto missing = platform::copyWithoutFollowingLinks(file, target + sep + "nowhere" + sep + "AIR0001.AIR");
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->find("nowhere"), std::string::npos) << *missing;
}

// The service's command line as Windows splits it: a folder ending in a backslash must not eat
// the closing quote, and the program's path is quoted as it stands.
TEST(Platform, ArgumentsAreQuotedAsWindowsSplitsThem) {
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    const Case cases[] = {
        {{"C:\\Program Files\\Varnok\\varnok-reader.exe", "--headless"},
         "\"C:\\Program Files\\Varnok\\varnok-reader.exe\" --headless"},
        {{"x.exe", "--profile-dir", "C:\\ProgramData\\Varnok\\"}, "\"x.exe\" --profile-dir C:\\ProgramData\\Varnok\\"},
        {{"x.exe", "C:\\My Varnok\\"}, "\"x.exe\" \"C:\\My Varnok\\\\\""},
        {{"x.exe", "say \"hi\""}, "\"x.exe\" \"say \\\"hi\\\"\""},
        {{"x.exe", "a\\\\\"b c"}, "\"x.exe\" \"a\\\\\\\\\\\"b c\""},
        {{"x.exe", ""}, "\"x.exe\" \"\""},
        {{"x.exe", "D:\\ملف تعريف"}, "\"x.exe\" \"D:\\ملف تعريف\""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::windowsCommandLine(c.arguments), c.line);
}

// A share is a folder like any other: "__server_share_AIR_" is \\server\share\AIR\ on Windows.
TEST(Platform, AStoredShareIsAPathOfItsOwn) {
    const std::string sep(1, platform::kPathSeparator);
    EXPECT_EQ(app::airFolderFromStored("__server_share_AIR_"),
              sep + sep + "server" + sep + "share" + sep + "AIR" + sep);
}

#ifdef _WIN32
#include <spdlog/logger.h>
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <shellapi.h>

#include "air/air_file.hpp"
#include "platform/windows/access_list.hpp"
#include "platform/windows/console.hpp"
#include "platform/windows/event_log.hpp"
#include "platform/windows/wide.hpp"
#include "reading/file_watch.hpp"

// What service install registers is split back by Windows into the very arguments given.
TEST(Platform, WindowsSplitsTheServicesCommandLineIntoItsArguments) {
    const std::vector<std::string> arguments{"C:\\Program Files\\Varnok\\varnok-reader.exe",
                                             "--headless",
                                             "--profile-dir",
                                             "C:\\ProgramData\\Varnok\\",
                                             "C:\\My Varnok\\",
                                             "say \"hi\"",
                                             "a\\\\\"b c",
                                             "",
                                             "D:\\ملف تعريف\\"};
    int count = 0;
    wchar_t** split =
        ::CommandLineToArgvW(platform::windows::widen(platform::windowsCommandLine(arguments)).c_str(), &count);
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(static_cast<std::size_t>(count), arguments.size());
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(platform::windows::narrow(split[i]), arguments[static_cast<std::size_t>(i)]);
    ::LocalFree(split);
}

// Standard output that is a file or a pipe gets the UTF-8 bytes as they are (a console gets
// UTF-16: scripts/windows-zip-check runs the program in a terminal and reads its Arabic back).
TEST(Platform, AFileOrAPipeGetsTheUtf8AsItIs) {
    const std::string text = "شركة الواحة للسياحة";
    testsupport::TempDir dir;
    const auto file = dir.path() / "out.txt";
    {
        const platform::windows::Handle out(::CreateFileW(file.wstring().c_str(), GENERIC_WRITE, 0, nullptr,
                                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        platform::windows::writeTextTo(out.get(), text);
    }
    EXPECT_EQ(platform::readWholeFile(platform::textOf(file), 1024), text);
}

// Event Viewer shows each log line as written: the event's text is the UTF-16 of the line,
// with its type from the line's level.
TEST(Platform, EventLogEntriesAreTheLinesInUtf16) {
    std::vector<platform::windows::Event> events;
    auto sink = std::make_shared<platform::windows::EventLogSink>(
        "Varnok Ticket Reader", [&](const platform::windows::Event& e) { events.push_back(e); });
    sink->set_pattern("%v");
    spdlog::logger logger("events", sink);
    logger.error("لا يوجد بيانات للشركة");
    logger.warn("the AIR folder C:\\تذاكر\\ does not exist");
    logger.info("started");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(events[0].text, L"لا يوجد بيانات للشركة");
    EXPECT_EQ(events[1].type, EVENTLOG_WARNING_TYPE);
    EXPECT_EQ(events[1].text, L"the AIR folder C:\\تذاكر\\ does not exist");
    EXPECT_EQ(events[2].type, EVENTLOG_INFORMATION_TYPE);
    // And through the system's own call, which must take it without complaint.
    spdlog::logger real("real", std::make_shared<platform::windows::EventLogSink>("Varnok Ticket Reader"));
    real.info("شركة الواحة");
}

// The reservation system holds the file open without sharing while it writes: the reader
// waits, and a read in that moment is a passing fault, never an error of the file.
TEST(Platform, AFileHeldWithoutSharingIsStillBeingWritten) {
    testsupport::TempDir dir("vtshare");
    const auto file = dir.write("AIR0001.AIR", "AIR-BLK207;7A\r\nENDX\r\n");
    const HANDLE writer =
        ::CreateFileW(file.wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const std::string name = platform::textOf(file);
    const auto fault = platform::tryOpen(name);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind(), platform::FileFaultKind::Busy) << fault->what();
    reading::FileWatch watch;
    EXPECT_EQ(watch.look(name, 0, 0), reading::FileWatch::Verdict::Waiting);
    const text::CodePage cp("CP1256");
    try {
        (void)air::AirFile::load(name, cp);
        ADD_FAILURE() << "a file held by its writer was read";
    } catch (const air::FileError& e) {
        EXPECT_TRUE(e.retryLater()) << e.what();
    }
    ::CloseHandle(writer);
    EXPECT_FALSE(platform::tryOpen(name));
    EXPECT_EQ(watch.look(name, 0, 0), reading::FileWatch::Verdict::Complete);
}
// The profile's access list as it is: a NULL DACL, and any account but SYSTEM, the
// Administrators and the service's own that may change the file, or read a password meant for
// others, is told, with the icacls command that keeps the service's account in. The lists are
// built in memory: Wine keeps none on its files.
TEST(Platform, TheProfilesAccessListIsJudgedAsItIs) {
    const auto sidOf = [](WELL_KNOWN_SID_TYPE type) {
        std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
        DWORD size = SECURITY_MAX_SID_SIZE;
        ::CreateWellKnownSid(type, nullptr, sid.data(), &size);
        return sid;
    };
    struct Grant {
        WELL_KNOWN_SID_TYPE who;
        DWORD rights;
    };
    const std::vector<Grant> installed{{WinLocalSystemSid, GENERIC_ALL}, {WinBuiltinAdministratorsSid, GENERIC_ALL}};
    std::vector<Grant> usersRead = installed;
    usersRead.push_back({WinBuiltinUsersSid, GENERIC_READ});
    std::vector<Grant> everyoneWrites = installed;
    everyoneWrites.push_back({WinWorldSid, GENERIC_READ | GENERIC_WRITE});
    std::vector<Grant> localServiceReads = installed;
    localServiceReads.push_back({WinLocalServiceSid, GENERIC_READ});
    struct Case {
        const char* what;
        const std::vector<Grant>* list;  // nullptr: a NULL DACL
        platform::Secret secret;
        const char* service;
        const char* warning;  // empty: none
    };
    const Case cases[] = {
        {"as installed", &installed, platform::Secret::PostingPassword, "", ""},
        {"the Users group reads the posting password", &usersRead, platform::Secret::PostingPassword, "",
         "can be read by BUILTIN\\Users"},
        {"the Users group reads the looking password", &usersRead, platform::Secret::LookingPassword, "", ""},
        {"everyone may change the profile", &everyoneWrites, platform::Secret::None, "", "can be changed by Everyone"},
        {"no list at all", nullptr, platform::Secret::None, "", "NULL DACL"},
        {"the service's own account reads it", &localServiceReads, platform::Secret::PostingPassword,
         "NT AUTHORITY\\LocalService", ""},
        {"another account reads it", &localServiceReads, platform::Secret::PostingPassword, "",
         "can be read by NT AUTHORITY\\LOCAL SERVICE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<BYTE>> sids;
        std::vector<EXPLICIT_ACCESSW> entries;
        PACL acl = nullptr;
        if (c.list != nullptr) {
            for (const auto& g : *c.list) sids.push_back(sidOf(g.who));
            for (std::size_t i = 0; i < c.list->size(); ++i) {
                EXPLICIT_ACCESSW e{};
                e.grfAccessPermissions = (*c.list)[i].rights;
                e.grfAccessMode = SET_ACCESS;
                e.Trustee.TrusteeForm = TRUSTEE_IS_SID;
                e.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sids[i].data());
                entries.push_back(e);
            }
            ASSERT_EQ(::SetEntriesInAclW(static_cast<ULONG>(entries.size()), entries.data(), nullptr, &acl),
                      ERROR_SUCCESS);
        }
        const auto warning =
            platform::windows::judgeAccessList(acl, "C:\\ProgramData\\Varnok\\reader.conf", c.secret, c.service);
        if (acl != nullptr) ::LocalFree(acl);
        if (std::string(c.warning).empty()) {
            EXPECT_FALSE(warning) << *warning;
            continue;
        }
        ASSERT_TRUE(warning);
        EXPECT_NE(warning->find(c.warning), std::string::npos) << *warning;
        EXPECT_NE(warning->find("icacls \"C:\\ProgramData\\Varnok\\reader.conf\" /inheritance:r"), std::string::npos)
            << *warning;
    }
}
#endif
