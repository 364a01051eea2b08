// varnok-window.exe itself, under Wine with a display, against the private server: found and
// read through the Win32 API as a person at the desk would use it (the window, its control
// texts, its keys and buttons), while it reads and posts the files dropped into its folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/gui/win32/main_form.hpp"
#include "app/unlock_code.hpp"
#include "app/window/controls.hpp"
#include "db/query.hpp"
#include "platform/paths.hpp"
#include "platform/windows/wide.hpp"
#include "support/reference_rows.hpp"
#include "support/temp_dir.hpp"
#include "support/test_database.hpp"

using namespace varnok;
using std::chrono::seconds;
using window::Control;

namespace {

// Backslashes and single quotes get a backslash in front, then the text is wrapped in quotes, so
// "it's" becomes 'it\'s'.
std::string sqlText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return "'" + out + "'";
}

// Polls every 200 ms until the limit passes, then checks once more, so a condition met right at
// the deadline still counts. A zero limit checks just once.
template <class F>
bool waitFor(F condition, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return condition();
}

// Keys as the keyboard types them, to the window in the foreground.
void press(std::initializer_list<WORD> keys) {
    // Key-downs go in the given order and key-ups in reverse, so {VK_CONTROL, 'S'} sends Ctrl
    // down, S down, S up, Ctrl up. A single SendInput call keeps other input from landing between
    // them.
    std::vector<INPUT> inputs;
    for (const WORD k : keys) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = k;
        inputs.push_back(in);
    }
    for (auto it = keys.end(); it != keys.begin();) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = *--it;
        in.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(in);
    }
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Each test starts the real executable with its own database, AIR folder, profile folder and
// runtime folder, and ends it in TearDown.
class Win32WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(::GetEnvironmentVariableW(L"DISPLAY", nullptr, 0), 0u) << "these tests need a display (Xvfb)";
        // The AIR folder is stored as the engine expects it: each backslash of the path plus a
        // trailing one becomes an underscore, which airFolderFromStored turns back.
        std::string stored = platform::textOf(air.path()) + "\\";
        for (auto& c : stored) {
            if (c == '\\') c = '_';
        }
        database.sql(std::string(testsupport::kReferenceRows) +
                     "INSERT INTO geninfo (genCompID, airfilepath, airfileformat, AirFileSuffix, AirFilelong, "
                     "trprint, AgentPath, isexzero, RFAccFT, RFAccGL) VALUES (7, " +
                     sqlText(stored) + ", 'AIR', '.AIR', '0000', 0, '', 1, '', '');");
        profile.write("VKS.txt", "X\n\n" + testsupport::TestDatabase::host() + "\n" + database.name() + "\n" +
                                     testsupport::TestDatabase::user() + "\n");
        // settle_seconds = 0 and the unlock code's hash let the test post a file and unlock the
        // operator buttons without extra waiting.
        profile.write("reader.conf", "[database]\npassword = \"\"\nport = " +
                                         std::to_string(testsupport::TestDatabase::port()) +
                                         "\n[reader]\nsettle_seconds = 0\n[operator]\nunlock_code = \"" +
                                         app::hashUnlockCode("K9!mqz", 100000) + "\"\n");
        std::wstring line = L"\"" + std::filesystem::path(VARNOK_WINDOW_EXE).wstring() + L"\" --profile-dir \"" +
                            profile.path().wstring() + L"\"";
        ::SetEnvironmentVariableW(L"RUNTIME_DIRECTORY", runtime.path().wstring().c_str());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // CreateProcessW may write into the command line buffer, hence line.data(). A null
        // environment passes RUNTIME_DIRECTORY, set just before, to the child.
        ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                     &process_));
        // The window is matched by class and title and must be visible. Up to 30 s are allowed for
        // it to come up.
        ASSERT_TRUE(waitFor(
            [this] {
                window_ = ::FindWindowW(gui::win32::kWindowClass, L"Varnok Ticket Reader");
                return window_ != nullptr && ::IsWindowVisible(window_);
            },
            seconds(30)))
            << "no window came up";
    }
    // A process still running is killed with exit code 9. The handles are closed only if
    // CreateProcessW filled them in.
    void TearDown() override {
        if (process_.hProcess != nullptr) {
            if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_.hProcess, 9);
            ::WaitForSingleObject(process_.hProcess, 10000);
            ::CloseHandle(process_.hProcess);
            ::CloseHandle(process_.hThread);
        }
    }
    // A control's ID is kFirstControlId plus its value in the Control enumeration.
    HWND control(Control c) const {
        return ::GetDlgItem(window_, gui::win32::kFirstControlId + static_cast<int>(c));
    }
    std::string text(Control c) const {
        wchar_t buffer[512] = {};
        ::GetWindowTextW(control(c), buffer, 512);
        return platform::windows::narrow(buffer);
    }
    bool shown(Control c) const { return ::IsWindowVisible(control(c)) != 0; }
    // Each count opens its own connection, so it sees what the window has committed.
    int count(const std::string& tableAndWhere) {
        db::Connection c("check", database.settings());
        return db::Query(c, "select count(*) as n from " + tableAndWhere).open()->integer("n");
    }
    // The file name follows geninfo's '.AIR' suffix and four-digit width: number 1 becomes
    // AIR0001.AIR.
    void drop(int number, const char* fixture) {
        char name[32];
        std::snprintf(name, sizeof name, "AIR%04d.AIR", number);
        std::filesystem::copy_file(std::filesystem::path(VARNOK_FIXTURES_DIR) / "air" / fixture, air.path() / name);
    }

    testsupport::TestDatabase database{"win32"};
    testsupport::TempDir air{"vkair"};
    testsupport::TempDir profile;
    testsupport::TempDir runtime;
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
};

TEST_F(Win32WindowTest, TheWindowReadsItsFolderAndTheOperatorsKeysWork) {
    // The window as the old program showed it.
    RECT client{};
    ::GetClientRect(window_, &client);
    // The expected client area is 487 x 169, and the window has a caption but no system menu.
    EXPECT_EQ(client.right, 487);
    EXPECT_EQ(client.bottom, 169);
    const LONG_PTR style = ::GetWindowLongPtrW(window_, GWL_STYLE);
    EXPECT_EQ(style & WS_SYSMENU, 0) << "no title-bar buttons";
    EXPECT_NE(style & WS_CAPTION, 0);
    EXPECT_EQ(text(Control::Label1), "Running...");
    EXPECT_EQ(text(Control::Label10), "Varnok Reader 4.84");
    EXPECT_FALSE(shown(Control::Edit2));

    // A file dropped into the AIR folder is posted by the polling timer, and "Last File read"
    // follows.
    drop(1, "sale_one_pax_intl.AIR");
    // Label3 shows the number of the last file read, so "0001" means the dropped file was posted.
    EXPECT_TRUE(waitFor([this] { return text(Control::Label3) == "0001"; }, seconds(30)))
        << "Label3 is " << text(Control::Label3);
    EXPECT_EQ(count("foreigntrans where docno = '1234567890'"), 1);
    EXPECT_EQ(text(Control::ConnectionLabel), "Database: connected");

    // Ctrl+S shows the mode box; the unlock code and Enter show the operator's buttons.
    ::SetForegroundWindow(window_);
    // press sends to the foreground window, hence SetForegroundWindow just before it.
    press({VK_CONTROL, 'S'});
    EXPECT_TRUE(waitFor([this] { return shown(Control::Edit2); }, seconds(5))) << "Ctrl+S did not show the mode box";
    ::SendMessageW(control(Control::Edit2), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"K9!mqz"));
    ::PostMessageW(control(Control::Edit2), WM_KEYDOWN, VK_RETURN, 0);
    // The code is typed into Edit2 and Enter is posted to it; all three operator buttons must then
    // appear.
    EXPECT_TRUE(waitFor([this] { return shown(Control::B4444) && shown(Control::B44) && shown(Control::BitBtn3); },
                        seconds(5)));
    EXPECT_EQ(text(Control::HoldLabel), "held: text in mode box");

    // Disable stops reading: the next file waits, however long.
    ::SendMessageW(control(Control::B4444), BM_CLICK, 0, 0);
    EXPECT_TRUE(waitFor([this] { return text(Control::Label1) == "Stopped"; }, seconds(5)));
    EXPECT_TRUE(::IsWindowEnabled(control(Control::B44)));
    ::SendMessageW(control(Control::Edit2), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    // Edit2 was cleared first, so the second file can only be held back by the Disable click.
    drop(2, "batch_et.AIR");
    std::this_thread::sleep_for(seconds(12));
    // After 12 s, airfileseqsn and Label3 still show only the first file.
    EXPECT_EQ(count("airfileseqsn"), 1);
    EXPECT_EQ(text(Control::Label3), "0001");

    // Shift+Ins ends the program.
    ::SetForegroundWindow(window_);
    press({VK_SHIFT, VK_INSERT});
    // Shift+Ins must end the process within 10 s.
    EXPECT_EQ(::WaitForSingleObject(process_.hProcess, 10000), WAIT_OBJECT_0) << "Shift+Ins did not end it";
    // It gave the lease up on its way out: the next reader need not wait for it to expire.
    EXPECT_EQ(count("varnok_reader_lease"), 0);
}

}  // namespace
