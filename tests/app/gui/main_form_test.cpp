// The real operator window, offscreen: controls, shortcuts, unlock code, timers, hiding.
#include "app/gui/main_form.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>

#include "app/company_settings_loader.hpp"
#include "app/unlock_code.hpp"
#include "support/temp_dir.hpp"
#include "support/test_database.hpp"

using namespace varnok;
using gui::TMainForm;

namespace {

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.conf.unlockCodeHash = app::hashUnlockCode("K9!mqz", 1000);
        engine.state.settings.GenAirFilePath = "/srv/air/";
        engine.state.settings.GenAgentFilesPath = "/srv/agents/";
        form = std::make_unique<TMainForm>(engine);
        form->Timer1->stop();  // no polling cycle against a database in these tests
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override { form.reset(); }
    void unlock(const char* code) {
        form->Edit2->setText(code);
        form->Edit2KeyPress();
    }

    core::RecordingChannel channel;
    core::FixedClock clock{text::DateTime{{2026, 12, 13}, {9, 15, 30}}};
    app::Engine engine{channel, clock};
    std::unique_ptr<TMainForm> form;
};

TEST_F(MainFormTest, StartsAsTheOperatorsKnowIt) {
    EXPECT_EQ(form->windowTitle(), "Varnok Ticket Reader");
    EXPECT_EQ(form->size(), QSize(487, 169));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(form->Label10->text(), "Varnok Reader 4.84");
    EXPECT_EQ(form->Label1->text(), "Running...");
    EXPECT_EQ(form->Label1->toolTip(), "Air File Status");
    EXPECT_EQ(form->Label2->toolTip(), "Current Time");
    EXPECT_EQ(form->Label3->text(), "0000");
    EXPECT_EQ(form->Label3->toolTip(), "Current Air File");
    EXPECT_EQ(form->Label4->toolTip(), "Air File No");
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{form->Label5, form->Label6, form->Edit2, form->Button1, form->B4444,
                                         form->BitBtn3, form->B44, form->Edit1, form->BitBtn1}) {
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    }
    EXPECT_FALSE(form->B44->isEnabled());
    EXPECT_EQ(form->Edit2->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->Timer2->interval(), 1000);
    EXPECT_EQ(form->Timer1->interval(), 9500);
    // Beyond the client area, yet reachable by the keyboard.
    EXPECT_GE(form->FB1->x(), 487);
    EXPECT_EQ(form->FB1->text(), "Read ForeignTrans");
    EXPECT_EQ(form->FB2->text(), "Save To Files");
    EXPECT_NE(form->Edit3->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form->B1->focusPolicy(), Qt::NoFocus);
    QStringList captions;
    for (QAction* a : form->PopupMenu1->actions()) {
        if (!a->isSeparator()) captions << a->text();
    }
    EXPECT_EQ(captions, (QStringList{"Minimize", "Maximize"}));
}

TEST_F(MainFormTest, HiddenShortcutsToggleTheirControls) {
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    for (QWidget* w : std::initializer_list<QWidget*>{form->Edit2, form->Button1, form->Label5, form->Label6}) {
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    }
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(form->Edit2->isVisible());
    EXPECT_FALSE(form->Label6->isVisible());

    QTest::keyClick(form.get(), Qt::Key_K, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(form->BitBtn1->isVisible());
    EXPECT_TRUE(form->Edit1->isVisible());
    QTest::keyClick(form.get(), Qt::Key_K, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FALSE(form->BitBtn1->isVisible());
    EXPECT_EQ(form->close1->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Insert));
}

TEST_F(MainFormTest, UnlockCodeShowsTheOperatorButtons) {
    unlock("K9!mqz");
    EXPECT_TRUE(form->B4444->isVisible());
    EXPECT_TRUE(form->B44->isVisible());
    EXPECT_TRUE(form->BitBtn3->isVisible());
    EXPECT_EQ(form->Edit2->text(), "K9!mqz");  // the text stays in the box
    unlock("wrong");
    EXPECT_FALSE(form->B4444->isVisible());
    EXPECT_FALSE(form->B44->isVisible());

    // Without a configured code nothing unlocks.
    engine.conf.unlockCodeHash.clear();
    unlock("K9!mqz");
    EXPECT_FALSE(form->B4444->isVisible());
    unlock("");
    EXPECT_FALSE(form->B4444->isVisible());
}

TEST_F(MainFormTest, DisableReadManualEnable) {
    form->Timer1->start();
    unlock("K9!mqz");
    form->B4444Click();
    EXPECT_EQ(form->Label1->text(), "Stopped");
    EXPECT_NE(form->Label1->styleSheet().indexOf("red"), -1);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_TRUE(form->B44->isEnabled());
    EXPECT_FALSE(form->B4444->isEnabled());
    EXPECT_TRUE(form->B44->hasFocus());

    // A cancelled choice reads nothing.
    form->chooseFile = [] { return QString(); };
    form->B44Click();
    EXPECT_TRUE(channel.entries.empty());

    form->BitBtn3Click();
    EXPECT_EQ(form->Label1->text(), "Running...");
    EXPECT_NE(form->Label1->styleSheet().indexOf("green"), -1);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_FALSE(form->B44->isEnabled());
    EXPECT_TRUE(form->B4444->isEnabled());
    form->Timer1->stop();
}

TEST_F(MainFormTest, OkTogglesOnlyTheTimerAndLabel5) {
    form->Button1Click();
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Label5->text(), "Running...");
    form->Button1Click();
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(form->Label5->text(), "Stopped...");
    EXPECT_EQ(form->Label1->text(), "Running...");  // the two displays may disagree
}

TEST_F(MainFormTest, CloseAndAltF4OnlyHide) {
    form->close();
    EXPECT_FALSE(form->isVisible());
    form->N11Click();
    EXPECT_TRUE(form->isVisible());
    QTest::keyClick(form.get(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(form->isVisible());
    form->N21Click();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainFormTest, TrayLeftClickPopsTheMenuOtherClicksDoNothing) {
    form->TrayMessage(QSystemTrayIcon::Context);
    form->TrayMessage(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(form->PopupMenu1->isVisible());
    form->TrayMessage(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(form->PopupMenu1->isVisible());
    form->PopupMenu1->hide();
}

TEST_F(MainFormTest, DoubleClickOnTheOverrideBoxTellsTheFolders) {
    form->visible1Click();
    QTest::mouseDClick(form->Edit1, Qt::LeftButton);
    ASSERT_EQ(channel.entries.size(), 2u);
    EXPECT_EQ(channel.entries[0].text, "Air filepath /srv/air/");
    EXPECT_EQ(channel.entries[1].text, "Agent Path for google or dropbox /srv/agents/");
}

TEST_F(MainFormTest, ClockShowsTheTimeAndBoxesReachTheEngine) {
    form->Timer2Timer();
    EXPECT_EQ(form->Label2->text(), "09:15:30");
    form->Edit2->setText("F7");
    form->Edit1->setText("42");
    EXPECT_EQ(engine.state.controls.Edit2, "F7");
    EXPECT_EQ(engine.state.controls.Edit1, "42");
}

// Beside "Running...", the database's state; the tray's tooltip carries the same.
TEST_F(MainFormTest, WithoutADatabaseTheWindowSaysSoInsteadOfLookingFine) {
    EXPECT_EQ(form->ConnectionLabel->text(), "Database: not connected");
    EXPECT_NE(form->ConnectionLabel->styleSheet().indexOf("red"), -1);
    EXPECT_NE(form->TrayIcon->toolTip().indexOf("Running..., Database: not connected"), -1)
        << form->TrayIcon->toolTip().toStdString();
}

TEST_F(MainFormTest, ConnectionEventsTellTheOperatorAndCloseBothConnections) {
    engine.MyConnection1.onError(db::Error(1146, "Table 'books.foreigntrans' doesn't exist", "select ..."));
    ASSERT_EQ(channel.entries.size(), 1u);
    EXPECT_EQ(channel.entries[0].text, "Table 'books.foreigntrans' doesn't exist");
    engine.MyConnection1.onConnectionLost();
    ASSERT_EQ(channel.entries.size(), 2u);
    EXPECT_EQ(channel.entries[1].text, "Your Connection is ");
    EXPECT_FALSE(engine.MyConnection1.connected());
    EXPECT_FALSE(engine.MyConnection2.connected());
    engine.MyConnection2.onConnectionLost();  // silent
    EXPECT_EQ(channel.entries.size(), 2u);
}

// Records, with each message, whether a transaction was open on the main connection then.
class LockAwareChannel final : public core::OperatorChannel {
public:
    explicit LockAwareChannel(const db::Connection*& watched) : watched_(watched) {}
    void message(std::string_view text) override { record(text); }
    void error(std::string_view text) override { record(text); }
    void systemError(std::string_view, std::string_view text) override { record(text); }
    struct Entry {
        std::string text;
        bool duringTransaction;
    };
    std::vector<Entry> entries;

private:
    void record(std::string_view text) {
        entries.push_back({std::string(text), watched_ != nullptr && watched_->inTransaction()});
    }
    const db::Connection*& watched_;
};

TEST(MainFormPosting, ADatabaseErrorInsideAPostingIsShownOnceAfterTheRollback) {
    testsupport::TestDatabase database("gui");
    database.sql("DROP TABLE agencies;");  // the first statement of the posting fails
    const db::Connection* watched = nullptr;
    LockAwareChannel channel(watched);
    core::FixedClock clock{text::DateTime{{2026, 12, 13}, {9, 15, 30}}};
    app::Engine engine{channel, clock};
    engine.MyConnection1.configure(database.settings());
    watched = &engine.MyConnection1;
    engine.state.ticket.AirTktStatus = "NW";
    TMainForm form(engine);
    form.Timer1->stop();
    form.FB2Click();
    ASSERT_EQ(channel.entries.size(), 1u);
    EXPECT_NE(channel.entries[0].text.find("agencies"), std::string::npos) << channel.entries[0].text;
    EXPECT_FALSE(channel.entries[0].duringTransaction);
}

// With the books at hand the window shows the last number consumed, whoever consumed it, and
// "connected"; when the server goes away, since when, and the tray says why.
TEST(MainFormBooks, TheLastFileReadComesFromTheBooksAndAnOutageShows) {
    testsupport::TestDatabase database("gui");
    database.loadFile(testsupport::sourceDir() / "sql" / "demo-data.sql");
    database.sql("INSERT INTO airfileseqsn (airfileid, xdate) VALUES (7, '2026-12-12'), (8, '2026-12-13');");
    core::RecordingChannel channel;
    core::FixedClock clock{text::DateTime{{2026, 12, 13}, {9, 15, 30}}};
    app::Engine engine{channel, clock};
    engine.MyConnection1.configure(database.settings());
    engine.MyConnection2.configure(database.settings());
    ASSERT_TRUE(app::loadCompanySettings(engine.MyConnection1, engine.MyConnection2, engine.state.settings, channel));
    TMainForm form(engine);
    form.Timer1->stop();
    EXPECT_EQ(form.Label3->text(), "0008");
    EXPECT_EQ(form.ConnectionLabel->text(), "Database: connected");
    EXPECT_NE(form.ConnectionLabel->styleSheet().indexOf("green"), -1);

    // The server is gone: the next cycle finds out.
    auto gone = database.settings();
    gone.server = "127.0.0.1";
    gone.port = 1;
    gone.socket.clear();
    engine.MyConnection1.close();
    engine.MyConnection1.configure(gone);
    form.Timer1Timer();
    EXPECT_EQ(form.ConnectionLabel->text(), "Database: unreachable since 09:15");
    EXPECT_NE(form.ConnectionLabel->styleSheet().indexOf("red"), -1);
    EXPECT_NE(form.TrayIcon->toolTip().indexOf("database unreachable since 09:15"), -1)
        << form.TrayIcon->toolTip().toStdString();
    EXPECT_EQ(form.Label3->text(), "0008");
}

// --screenshot draws the window as it stands: without a profile it is not the picture of a
// window that reads.
TEST(MainFormScreenshot, TheScreenshotShowsTheRealState) {
    testsupport::TempDir out;
    testsupport::TempDir emptyProfile;
    const std::string bin = VARNOK_WINDOW_BIN;
    std::string said;
    ASSERT_EQ(testsupport::runCommand(bin + " --screenshot " + (out.path() / "real.png").string() + " --profile-dir " +
                                          emptyProfile.path().string(),
                                      said),
              0)
        << said;
    ASSERT_EQ(testsupport::runCommand(bin + " --screenshot-fixed " + (out.path() / "fixed.png").string(), said), 0)
        << said;
    QImage real((out.path() / "real.png").c_str());
    QImage fixed((out.path() / "fixed.png").c_str());
    ASSERT_FALSE(real.isNull());
    ASSERT_EQ(real.size(), fixed.size());
    EXPECT_NE(real, fixed);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
