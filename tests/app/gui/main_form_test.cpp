// The Qt skin, offscreen: it draws the window model as the operators know the window, and hands
// the model Qt's keys, clicks and tray events. The window's rules are tested on the model.
#include "app/gui/main_form.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "app/company_settings_loader.hpp"
#include "app/unlock_code.hpp"
#include "support/temp_dir.hpp"
#include "support/test_database.hpp"

using namespace varnok;
using gui::TMainForm;
using window::Control;

namespace {

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.conf().unlockCodeHash = app::hashUnlockCode("K9!mqz", 100000);
        engine.state().settings.GenAirFilePath = "/srv/air/";
        engine.state().settings.GenAgentFilesPath = "/srv/agents/";
        form = std::make_unique<TMainForm>(engine, messages);
        form->showMessage = [this](const window::Message& m) { shown.push_back(m.text); };
        form->show();
        form->model().start();
        form->Timer1->stop();  // no polling cycle against a database in these tests
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override { form.reset(); }

    window::MessageQueue messages;
    core::FixedClock clock{text::DateTime{{2026, 12, 13}, {9, 15, 30}}};
    app::Engine engine{messages, clock};
    std::unique_ptr<TMainForm> form;
    std::vector<std::string> shown;
};

TEST_F(MainFormTest, LooksAsTheOperatorsKnowIt) {
    EXPECT_EQ(form->windowTitle(), "Varnok Ticket Reader");
    EXPECT_EQ(form->size(), QSize(487, 169));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(form->control<QLabel>(Control::Label10)->text(), "Varnok Reader 4.84");
    EXPECT_EQ(form->control<QLabel>(Control::Label1)->text(), "Running...");
    EXPECT_NE(form->control<QLabel>(Control::Label1)->styleSheet().indexOf("rgb(0, 128, 0)"), -1);
    EXPECT_EQ(form->control<QLabel>(Control::Label1)->toolTip(), "Air File Status");
    EXPECT_EQ(form->control<QLabel>(Control::Label2)->text(), "09:15:30");
    EXPECT_EQ(form->control<QLabel>(Control::Label3)->text(), "0000");
    EXPECT_FALSE(form->control<QLineEdit>(Control::Edit2)->isVisible());
    EXPECT_FALSE(form->control<QPushButton>(Control::B44)->isEnabled());
    EXPECT_EQ(form->control<QLineEdit>(Control::Edit2)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->Timer2->interval(), 1000);
    EXPECT_EQ(form->Timer1->interval(), 9500);
    EXPECT_GE(form->control<QPushButton>(Control::FB1)->x(),
              487);  // beyond the client area, yet reachable by the keyboard
    EXPECT_NE(form->control<QLineEdit>(Control::Edit3)->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form->control<QPushButton>(Control::B1)->focusPolicy(), Qt::NoFocus);
    QStringList captions;
    for (QAction* a : form->PopupMenu1->actions()) {
        if (!a->isSeparator()) captions << a->text();
    }
    EXPECT_EQ(captions, (QStringList{"Minimize", "Maximize"}));
    EXPECT_EQ(form->control<QLabel>(Control::ConnectionLabel)->text(), "Database: not connected");
    EXPECT_NE(form->TrayIcon->toolTip().indexOf("Running..., Database: not connected"), -1)
        << form->TrayIcon->toolTip().toStdString();
}

// Qt's keys, typing and clicks reach the model, and what it decides is drawn.
TEST_F(MainFormTest, KeysTypingAndClicksReachTheModel) {
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(form->control<QLineEdit>(Control::Edit2)->isVisible());
    EXPECT_TRUE(form->control<QLabel>(Control::Label5)->isVisible());
    QTest::keyClicks(form->control<QLineEdit>(Control::Edit2), "K9!mqz");
    EXPECT_EQ(form->model().control(window::Control::Edit2).text, "K9!mqz");
    EXPECT_EQ(form->control<QLabel>(Control::HoldLabel)->text(), "held: text in mode box");
    QTest::keyClick(form->control<QLineEdit>(Control::Edit2), Qt::Key_Return);
    EXPECT_TRUE(form->control<QPushButton>(Control::B4444)->isVisible());
    QTest::mouseClick(form->control<QPushButton>(Control::B4444), Qt::LeftButton);
    EXPECT_EQ(form->control<QLabel>(Control::Label1)->text(), "Stopped");
    EXPECT_NE(form->control<QLabel>(Control::Label1)->styleSheet().indexOf("rgb(255, 0, 0)"), -1);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_TRUE(form->control<QPushButton>(Control::B44)->isEnabled());
    EXPECT_TRUE(form->control<QPushButton>(Control::B44)->hasFocus());

    QTest::keyClick(form.get(), Qt::Key_K, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(form->control<QLineEdit>(Control::Edit1)->isVisible());
    QTest::mouseDClick(form->control<QLineEdit>(Control::Edit1), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Air filepath /srv/air/", "Agent Path for google or dropbox /srv/agents/"}));
}

// Closing never ends the program; without a tray (as offscreen) it minimises, since nothing
// could bring a hidden window back; Alt+F4 does nothing.
TEST_F(MainFormTest, CloseNeverEndsTheProgramAndAltF4IsSwallowed) {
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->isMinimized(), !QSystemTrayIcon::isSystemTrayAvailable());
    form->showWindow(true);
    QTest::keyClick(form.get(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(form->isVisible());
    form->findChild<QAction*>("N21")->trigger();
    EXPECT_FALSE(form->isVisible());
    form->findChild<QAction*>("N11")->trigger();
    EXPECT_TRUE(form->isVisible());
}

// Shift+Ins ends the program, from the window or from an edit box (where it would paste): the
// close handler that keeps the window in the tray lets that quit through, and the tray icon goes.
TEST_F(MainFormTest, ShiftInsEndsTheProgramEvenFromAnEditBox) {
    for (QWidget* focus :
         {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(form->control<QLineEdit>(Control::Edit3))}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        form->showWindow(true);
        form->TrayIcon->show();
        focus->setFocus();
        QTimer::singleShot(0, focus, [focus] { QTest::keyClick(focus, Qt::Key_Insert, Qt::ShiftModifier); });
        QTimer neverCame;  // a quit that never came ends the loop all the same, and fails
        neverCame.setSingleShot(true);
        QObject::connect(&neverCame, &QTimer::timeout, [] { QApplication::exit(1); });
        neverCame.start(5000);
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_FALSE(form->TrayIcon->isVisible());
        EXPECT_FALSE(form->isVisible());
    }
}

TEST_F(MainFormTest, OnlyATrayLeftClickPopsTheMenuUp) {
    Q_EMIT form->TrayIcon->activated(QSystemTrayIcon::Context);
    Q_EMIT form->TrayIcon->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(form->PopupMenu1->isVisible());
    Q_EMIT form->TrayIcon->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(form->PopupMenu1->isVisible());
    form->PopupMenu1->hide();
}

// A message box never holds the window: it is shown from the event loop, without a loop of its
// own, so the next tick reads while it waits.
TEST(MainFormMessages, MessageBoxesDoNotHoldTheWindow) {
    window::MessageQueue messages;
    core::FixedClock clock{text::DateTime{{2026, 12, 13}, {9, 15, 30}}};
    app::Engine engine{messages, clock};
    TMainForm form(engine, messages);
    form.show();
    messages.error("a flagged file");
    QApplication::processEvents();
    QMessageBox* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* b = qobject_cast<QMessageBox*>(w); b != nullptr && b->isVisible()) box = b;
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "a flagged file");
    EXPECT_FALSE(box->isModal());
    box->close();
}

// With the books at hand the window shows the last number consumed, whoever consumed it, and
// "connected"; when the server goes away, since when, and the tray says why.
TEST(MainFormBooks, TheLastFileReadComesFromTheBooksAndAnOutageShows) {
    testsupport::TestDatabase database("gui");
    database.loadFile(testsupport::sourceDir() / "sql" / "demo-data.sql");
    database.sql("INSERT INTO airfileseqsn (airfileid, xdate) VALUES (7, '2026-12-12'), (8, '2026-12-13');");
    testsupport::TempDir profile;
    profile.write("VKS.txt", "X\n\n" + testsupport::TestDatabase::host() + "\n" + database.name() + "\n" +
                                 testsupport::TestDatabase::user() + "\n");
    profile.write("reader.conf",
                  "[database]\npassword = \"\"\nport = " + std::to_string(testsupport::TestDatabase::port()) + "\n");
    window::MessageQueue messages;
    core::FixedClock clock{text::DateTime{{2026, 12, 13}, {9, 15, 30}}};
    app::Engine engine{messages, clock};
    ASSERT_TRUE(engine.configure(profile.path()).profileApplied);
    TMainForm form(engine, messages);
    form.model().start();
    form.Timer1->stop();
    EXPECT_EQ(form.control<QLabel>(Control::Label3)->text(), "0008");
    EXPECT_EQ(form.control<QLabel>(Control::ConnectionLabel)->text(), "Database: connected");
    EXPECT_NE(form.control<QLabel>(Control::ConnectionLabel)->styleSheet().indexOf("rgb(0, 128, 0)"), -1);

    // The server is gone: the next cycle finds out.
    auto gone = engine.MyConnection1().settings();
    gone.server = "127.0.0.1";
    gone.port = 1;
    gone.socket.clear();
    engine.MyConnection1().close();
    engine.MyConnection1().configure(gone);
    form.model().Timer1Timer();
    EXPECT_EQ(form.control<QLabel>(Control::ConnectionLabel)->text(), "Database: unreachable since 09:15");
    EXPECT_NE(form.control<QLabel>(Control::ConnectionLabel)->styleSheet().indexOf("rgb(255, 0, 0)"), -1);
    EXPECT_EQ(form.control<QLabel>(Control::HoldLabel)->text(), "held: database out");
    EXPECT_NE(form.TrayIcon->toolTip().indexOf("database unreachable since 09:15"), -1)
        << form.TrayIcon->toolTip().toStdString();
    EXPECT_EQ(form.control<QLabel>(Control::Label3)->text(), "0008");
}

// --screenshot draws the window as it stands: a profile that cannot be applied is said with a
// status that is not 0, and the picture is not the one of a window that reads.
TEST(MainFormScreenshot, TheScreenshotShowsTheRealStateAndABadProfileFails) {
    testsupport::TempDir out;
    testsupport::TempDir emptyProfile;
    const std::string bin = VARNOK_WINDOW_BIN;
    std::string said;
    EXPECT_NE(testsupport::runCommand(bin + " --screenshot " + (out.path() / "real.png").string() + " --profile-dir " +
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

// Waiting messages come one box at a time, in order, the next once the operator has clicked OK,
// as on Windows; the window goes on meanwhile.
TEST_F(MainFormTest, WaitingMessagesComeOneBoxAtATime) {
    form->showMessage = nullptr;
    messages.message("first");
    messages.error("second");
    const auto open = [] {
        std::vector<QMessageBox*> boxes;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) boxes.push_back(box);
        }
        return boxes;
    };
    QTest::qWait(50);
    auto boxes = open();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0]->text(), "first");
    EXPECT_FALSE(boxes[0]->isModal());
    boxes[0]->accept();
    QTest::qWait(50);
    boxes = open();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0]->text(), "second");
    boxes[0]->accept();
    QTest::qWait(50);
    EXPECT_TRUE(open().empty());
}
