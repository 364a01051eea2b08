// The window reading real files into a real database, through its model: it never stops
// reading in silence, whatever holds it up.
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <mutex>
#include <thread>

#include "app/window/window_model.hpp"
#include "fake_skin.hpp"
#include "reading/reader_fixture.hpp"
#ifndef _WIN32
#include "support/processes.hpp"
#endif

using namespace varnok;
using window::Control;

namespace {

// The log lines written while it lives.
class LogLines final : public spdlog::sinks::base_sink<std::mutex> {
public:
    LogLines() {
        spdlog::default_logger()->sinks().push_back(std::shared_ptr<LogLines>(this, [](LogLines*) {}));
    }
    ~LogLines() override {
        auto& sinks = spdlog::default_logger()->sinks();
        sinks.erase(std::remove_if(sinks.begin(), sinks.end(), [this](const auto& s) { return s.get() == this; }),
                    sinks.end());
    }
    int count(const std::string& part) const {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&part](const std::string& line) {
            return line.find(part) != std::string::npos;
        }));
    }
    std::vector<std::string> lines;

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}
};

class WindowReadingTest : public testsupport::ReaderTest {
protected:
    void openWindow() {
        windowEngine = std::make_unique<app::Engine>(messages, clock);
        ASSERT_TRUE(windowEngine->configure(profile.path()).profileApplied);
        model = std::make_unique<window::WindowModel>(*windowEngine, messages, skin);
        model->start();
    }
    const window::ControlState& c(Control id) const { return model->control(id); }

    window::MessageQueue messages;
    testsupport::FakeSkin skin;
    std::unique_ptr<app::Engine> windowEngine;
    std::unique_ptr<window::WindowModel> model;
};

// A flagged file's message waits for the operator's OK without holding the next file, and is
// logged once.
TEST_F(WindowReadingTest, AFlaggedFileWhoseMessageWaitsDoesNotHoldTheNextFile) {
    LogLines log;
    drop(1, "error_bad_fare.AIR");
    drop(2, "sale_one_pax_intl.AIR");
    openWindow();
    model->Timer1Timer();
    EXPECT_GE(skin.waiting, 1);  // the message waits; nobody has clicked OK
    model->Timer1Timer();
    EXPECT_EQ(count("foreigntrans where docno = '1234567890'"), 1);
    EXPECT_EQ(count("airfileseqsn"), 2);
    EXPECT_EQ(c(Control::Label3).text, "0002");
    const auto shown = model->nextMessage();
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->text.find("'12.5x' is not a valid amount"), std::string::npos) << shown->text;
    EXPECT_FALSE(model->nextMessage());
    EXPECT_EQ(log.count("'12.5x' is not a valid amount"), 1);
}

// Another reader (the service, here or on another machine) holds the database: the window says
// who, keeps trying without a message box, and Read and Read Manual say why they cannot run.
TEST_F(WindowReadingTest, AnotherReaderHoldingTheDatabaseShowsAndTheButtonsSayWhy) {
    drop(1, "batch_et.AIR");
    ASSERT_FALSE(engine->readerLock().ensure());  // the other reader
    openWindow();
    windowEngine->readerLock().waitSeconds = 0;
    model->Timer1Timer();
    EXPECT_EQ(c(Control::ConnectionLabel).text, "Database: another reader holds it");
    EXPECT_EQ(c(Control::HoldLabel).text, "held: another reader");
    EXPECT_NE(model->trayTip().find("another reader holds this database"), std::string::npos) << model->trayTip();
    EXPECT_FALSE(model->nextMessage());  // no box for it
    EXPECT_EQ(count("airfileseqsn"), 0);

    model->click(Control::BitBtn1);
    auto said = model->nextMessage();
    ASSERT_TRUE(said);
    EXPECT_NE(said->text.find("\"Read\" cannot run now: another reader holds this database"), std::string::npos)
        << said->text;
    model->click(Control::B4444);  // Disable, as an operator who unlocked would
    skin.chosen = (air.path() / "AIR0001.AIR").string();
    model->click(Control::B44);
    said = model->nextMessage();
    ASSERT_TRUE(said);
    EXPECT_NE(said->text.find("\"Read Manual\" cannot run now: another reader holds this database"), std::string::npos)
        << said->text;
    EXPECT_EQ(skin.choices, 0);

    // The other reader ends: the window reads on by itself, at its next tick after the server
    // has let the other's lock go (the server does that as it notices the connection closed).
    cycle.reset();
    engine.reset();
    model->click(Control::BitBtn3);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (model->Timer1Timer(), count("airfileseqsn") == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(count("airfileseqsn"), 1);
    EXPECT_EQ(c(Control::ConnectionLabel).text, "Database: connected");
}

// "Disable", then "Read Manual": the chosen file is read and posted while no automatic reading
// can interfere; "Enable" greys it out again.
TEST_F(WindowReadingTest, ReadManualPostsTheChosenFileWhileReadingIsDisabled) {
    openWindow();
    model->click(Control::B4444);
    skin.chosen = (air.path() / "somewhere_AIR0007.AIR").string();
    std::filesystem::copy_file(std::filesystem::path(VARNOK_FIXTURES_DIR) / "air" / "sale_one_pax_intl.AIR",
                               *skin.chosen);
    model->click(Control::B44);
    EXPECT_EQ(skin.choices, 1);
    EXPECT_EQ(count("foreigntrans where docno = '1234567890'"), 1);
    EXPECT_EQ(count("airfileseqsn"), 0);  // outside the sequence
    EXPECT_FALSE(model->nextMessage());
    model->click(Control::BitBtn3);
    EXPECT_FALSE(c(Control::B44).enabled);
}

#ifndef _WIN32
// The same against a server of the test's own, which can be down when the window starts.
class WindowServerTest : public testsupport::OnScratchServer<WindowReadingTest> {};

// Started while the server is down, the window shows the outage and reads by itself once the
// server is back: no click, no restart.
TEST_F(WindowServerTest, AWindowStartedWithTheServerDownReadsOnceItIsBack) {
    drop(1, "sale_one_pax_intl.AIR");
    server->crash();
    openWindow();
    model->Timer1Timer();
    EXPECT_EQ(c(Control::ConnectionLabel).text, "Database: unreachable since 09:15");
    EXPECT_EQ(c(Control::HoldLabel).text, "held: database out");
    EXPECT_NE(model->trayTip().find("database unreachable since 09:15"), std::string::npos) << model->trayTip();
    EXPECT_FALSE(model->nextMessage());  // an outage is shown, not put in a box

    server->revive();
    conn.close();
    ASSERT_TRUE(model->cycle().outage());
    std::this_thread::sleep_until(model->cycle().outage()->retryAt + std::chrono::milliseconds(50));
    model->Timer1Timer();
    EXPECT_EQ(count("foreigntrans where docno = '1234567890'"), 1);
    EXPECT_EQ(c(Control::ConnectionLabel).text, "Database: connected");
    EXPECT_FALSE(c(Control::HoldLabel).visible);
    EXPECT_EQ(c(Control::Label3).text, "0001");
}
#endif

}  // namespace

// What holds reading up is named by its kind, where it arose: a number missing while later files
// wait, and the AIR folder gone, each get their own short label.
TEST_F(WindowReadingTest, TheHoldLabelTellsAMissingNumberFromAMissingFolder) {
    drop(2, "batch_et.AIR");  // file 1 never came
    openWindow();
    model->Timer1Timer();
    EXPECT_EQ(c(Control::HoldLabel).text, "held: a file missing");
    EXPECT_NE(c(Control::HoldLabel).hint.find("file 1 is missing"), std::string::npos) << c(Control::HoldLabel).hint;

    const auto gone = air.path().string() + "-gone";
    std::filesystem::rename(air.path(), gone);
    model->Timer1Timer();
    EXPECT_EQ(c(Control::HoldLabel).text, "held: AIR folder");
    EXPECT_NE(c(Control::HoldLabel).hint.find("does not exist"), std::string::npos) << c(Control::HoldLabel).hint;
    std::filesystem::rename(gone, air.path());
}
