// The operator window's rules, for both skins.
#include "app/window/window_model.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "reading/sequence.hpp"
#include "reading/ticket_unit.hpp"
#include "text/dates.hpp"
#include "text/numbers.hpp"

namespace varnok::window {
namespace {

// The brace lists fill ControlState in field order (text, hint, colour, visible, enabled), so
// {"Ok", "", Colour::Default, false} is an "Ok" that starts hidden. Inside the client area, the
// banner, Label1, the clock, Label4, Label3 and the connection label start visible. The controls
// placed beyond the client area keep the defaults, visible and enabled.
ControlState initial(const Placement& p) {
    ControlState s;
    switch (p.id) {
        case Control::Label10:
            s.text = "Varnok Reader 4.84";
            s.colour = Colour::Maroon;
            break;
        case Control::Label1:
            s = {kRunning, "Air File Status", Colour::Green};
            break;
        case Control::HoldLabel:
            s = {"", "", Colour::Red, false};
            break;
        case Control::Label2:
            s = {"00:00:00", "Current Time"};
            break;
        case Control::Label4:
            s = {"Last File read is", "Air File No"};
            break;
        case Control::Label3:
            s = {"0000", "Current Air File"};
            break;
        case Control::Label5:
            s = {kRunning, "Air File Status", Colour::Green, false};
            break;
        case Control::Label6:
            s = {"00000", "Air File Status", Colour::Green, false};
            break;
        case Control::Edit2:
        case Control::Edit1:
            s.visible = false;
            break;
        case Control::Button1:
            s = {"Ok", "", Colour::Default, false};
            break;
        case Control::B4444:
            s = {"Disable", "", Colour::Default, false};
            break;
        // "Read Manual" is the only control that also starts disabled. setReading enables it only
        // while reading is stopped.
        case Control::B44:
            s = {"Read Manual", "", Colour::Default, false, false};
            break;
        case Control::BitBtn3:
            s = {"Enable", "", Colour::Default, false};
            break;
        case Control::BitBtn1:
            s = {"Read", "", Colour::Default, false};
            break;
        // Stays red and "not connected" until refreshState sets it from the engine's state.
        case Control::ConnectionLabel:
            s = {"Database: not connected", "Database", Colour::Red};
            break;
        case Control::Edit3:
            break;
        case Control::FB1:
            s.text = "Read ForeignTrans";
            break;
        case Control::FB2:
            s.text = "Save To Files";
            break;
        case Control::B1:
            s.text = "حفظ  - F11   ";
            break;
        case Control::B4:
            s.text = "تعديل";
            break;
    }
    return s;
}

}  // namespace

WindowModel::WindowModel(app::Engine& engine, MessageQueue& messages, Skin& skin)
    : engine_(engine), messages_(messages), skin_(skin), cycle_(engine) {
    // The window reads one file a cycle, between its paints, unless reader.conf says otherwise.
    cycle_.filesPerTickUnset = 1;
    // Each state is stored at its Control's index, the same index placements() uses, so at() and
    // control() find a control's state by its id.
    for (const auto& p : placements()) controls_[static_cast<std::size_t>(p.id)] = initial(p);
    // Every message queued from now on, including those the engine queues in the middle of a
    // cycle, makes the skin show the waiting messages.
    messages_.onQueued = [this] { skin_.messagesWaiting(); };
    installConnectionEvents();
}

WindowModel::~WindowModel() {
    // The connections outlive the window: they must not call into it any more.
    for (db::Connection* c : {&engine_.MyConnection1(), &engine_.MyConnection2()}) {
        c->onError = nullptr;
        c->onConnectionLost = nullptr;
    }
    // The queue is held by reference and may outlive the model, so its callback is cleared as
    // well. Otherwise a later message would call into a destroyed model.
    messages_.onQueued = nullptr;
}

// Settings are loaded before the first refresh so that the labels describe them. Timer2Timer fills
// the clock at once instead of a second later. Then both timers run, and one draw shows it all.
void WindowModel::start() {
    cycle_.loadSettings();
    refreshState(true);
    Timer2Timer();
    skin_.setTimer(Timer::Polling, true);
    skin_.setTimer(Timer::Clock, true);
    skin_.draw();
}

void WindowModel::installConnectionEvents() {
    // A server that cannot be reached is an outage: the labels and the tray show it for as long
    // as it lasts, and the cycle tries again. A box for each try would pile up unattended.
    const auto onError = [this](const db::Error& e) {
        // Only errors not marked infrastructure are told, with the server's own text.
        if (!e.infrastructure()) tellConnectionEvent(e.serverMessage());
    };
    engine_.MyConnection1().onError = onError;
    engine_.MyConnection2().onError = onError;
    // Reading resumes when a later cycle opens the main connection again.
    engine_.MyConnection1().onConnectionLost = [this] {
        // During an outage the labels already show the loss, so it is told only outside one. Both
        // connections are closed either way.
        if (!cycle_.outage()) tellConnectionEvent(app::kConnectionLostMessage);
        engine_.MyConnection1().close();
        engine_.MyConnection2().close();
    };
    // The second connection's loss does nothing by itself: it is closed when the main one is lost.
    engine_.MyConnection2().onConnectionLost = [] {};
}

void WindowModel::tellConnectionEvent(std::string text) {
    // Held while either connection has a transaction open, and shown once it has ended.
    if (engine_.MyConnection1().inTransaction() || engine_.MyConnection2().inTransaction()) {
        // A text already waiting is not added again, so the same error repeated within one
        // transaction gives one message.
        if (std::find(deferred_.begin(), deferred_.end(), text) == deferred_.end())
            deferred_.push_back(std::move(text));
        return;
    }
    messages_.message(text);
}

void WindowModel::showDeferred(const std::string& alreadyShown) {
    // Once each, and not again when the failure that carried it was shown already.
    std::vector<std::string> waiting;
    // The swap empties deferred_ before any message is queued. Even when a queued message runs the
    // skin at once, each text is shown only once.
    waiting.swap(deferred_);
    for (const auto& m : waiting) {
        // A text contained in the message already shown is skipped. For example, a deferred
        // "connection lost" inside a shown failure's text is not repeated. An empty `alreadyShown`
        // skips nothing.
        if (!alreadyShown.empty() && alreadyShown.find(m) != std::string::npos) continue;
        messages_.message(m);
    }
}

void WindowModel::showRead(const reading::ReadOutcome& read) {
    using Result = reading::ReadOutcome::Result;
    // Every read counts toward health_. A refusal records the holder's text, an outage leaves the
    // recorded refusal as it was, and any other result clears it.
    health_.add(read);
    if (read.result == Result::Refused) {
        refusedBy_ = read.error;
    } else if (read.result != Result::Outage) {
        refusedBy_.clear();
    }
    if (!read.foreignLabel.empty()) at(Control::Label6).text = read.foreignLabel;
    std::string shown;
    // A failed read is shown as an error box without being logged again. The deferred texts are
    // then shown, less those its description already holds.
    if (read.result == Result::Failed) {
        // In the log already, from the read's own line.
        shown = app::describe(read);
        messages_.showOnly({core::OperatorChannel::Kind::Error, "Error", shown});
    }
    showDeferred(shown);
}

void WindowModel::cannotRun(const std::string& what, const std::string& why) {
    // For example, cannotRun("Read", "x") queues, as a plain message, "Read" in quotes followed by
    // " cannot run now: x".
    messages_.message("\"" + what + "\" cannot run now: " + why);
}

app::PollingCycle::Boxes WindowModel::boxes() const {
    // In the order the cycle takes them: the mode box, the automatic override and the foreign
    // override.
    return {control(Control::Edit2).text, control(Control::Edit1).text, control(Control::Edit3).text};
}

bool WindowModel::modeBoxHolds() const {
    const std::string& text = control(Control::Edit2).text;
    const app::ReaderConf& conf = engine_.conf();
    // An empty box never holds. A text equal to a configured, non-empty automaticMode or
    // foreignMode does not hold, and any other text does. With automaticMode "A", a box holding
    // "A" reads on and one holding "B" holds. With neither mode configured, any text holds.
    if (text.empty()) return false;
    return !((!conf.automaticMode.empty() && text == conf.automaticMode) ||
             (!conf.foreignMode.empty() && text == conf.foreignMode));
}

// The checks run in a fixed order and the first that applies wins. When every check passes,
// health_ decides the hold and its text from the recent reads and the cycle's outage.
WindowModel::HoldReason WindowModel::holdReason() const {
    using app::Hold;
    // Stopped on purpose ("Disable"), reading is not held: it is off, and says so.
    if (control(Control::Label1).text != kRunning) return {};
    if (!timer1_) return {Hold::TimerStopped, "the polling timer is stopped (\"Ok\" toggles it)"};
    if (modeBoxHolds()) return {Hold::ModeBox, "a text in the mode box holds all reading: clear the box to read on"};
    if (!engine_.profileApplied())
        return {Hold::NoProfile, "no database: the profile could not be applied (see the log)"};
    if (!refusedBy_.empty()) return {Hold::AnotherReader, refusedBy_};
    return {health_.hold(cycle_.outage()), health_.trouble(cycle_.outage())};
}

namespace {

// NoProfile, like any other kind without a short label, gets a generic label that points to the
// tooltip, where holdReason's text is.
const char* holdLabel(app::Hold hold) {
    using app::Hold;
    switch (hold) {
        case Hold::None:
            return "";
        case Hold::TimerStopped:
            return "held: timer stopped";
        case Hold::ModeBox:
            return "held: text in mode box";
        case Hold::AnotherReader:
            return "held: another reader";
        case Hold::FileUnreadable:
            return "held: file unreadable";
        case Hold::NoSettings:
            return "held: no settings";
        case Hold::DatabaseOut:
            return "held: database out";
        case Hold::SetupMissing:
            return "held: setup step";
        case Hold::FileIncomplete:
            return "held: file incomplete";
        case Hold::FileMissing:
            return "held: a file missing";
        case Hold::AirFolder:
            return "held: AIR folder";
        case Hold::NoProfile:
            break;
    }
    return "held: see the tooltip";
}

}  // namespace

// The first case that applies sets the connection label. The books are read only when `readBooks`
// is set and no earlier case applied. A failing query turns the label to "not connected" with the
// exception's text.
void WindowModel::refreshState(bool readBooks) {
    using Of = app::PollingCycle::Outage::Of;
    const auto& outage = cycle_.outage();
    std::string connection = "Database: connected";
    std::string detail;
    if (!engine_.profileApplied()) {
        connection = "Database: not connected";
        detail = "the profile could not be applied";
    } else if (outage && outage->of == Of::Database) {
        connection = "Database: unreachable since " + outage->sinceClock;
        detail = outage->what;
    } else if (outage && outage->of == Of::Settings) {
        connection = "Database: no company settings";
        detail = outage->what;
    } else if (!engine_.state().settings.loaded) {
        connection = "Database: not connected";
        detail = "the company settings are not loaded yet";
    } else if (!refusedBy_.empty()) {
        connection = "Database: another reader holds it";
        detail = refusedBy_;
    } else if (readBooks) {
        try {
            // What the books say was read last, whoever read it: the service, a run before
            // this one, the override box.
            if (const auto last = reading::lastConsumed(engine_.MyConnection1(), reading::SequenceKind::Automatic)) {
                const std::string& picture = engine_.state().settings.GenAirFileLong;
                // With no picture configured, the number is shown as plain decimal: 42 gives "42".
                at(Control::Label3).text =
                    picture.empty() ? std::to_string(*last) : text::formatPicture(*last, picture);
            }
        } catch (const std::exception& e) {
            connection = "Database: not connected";
            detail = e.what();
        }
    }
    ControlState& db = at(Control::ConnectionLabel);
    db.text = connection;
    // The label is green only when no detail was found. Its tooltip is the detail, or the label's
    // own text when there is none.
    db.colour = detail.empty() ? Colour::Green : Colour::Red;
    db.hint = detail.empty() ? connection : detail;

    const HoldReason hold = holdReason();
    ControlState& held = at(Control::HoldLabel);
    held.visible = hold.kind != app::Hold::None;
    held.hint = hold.text;
    held.text = holdLabel(hold.kind);
    // Three lines: the caption; Label1's state with the connection; then the hold's reason when
    // reading is held, otherwise health_'s own text.
    trayTip_ = std::string(kWindowCaption) + "\n" + control(Control::Label1).text + ", " + connection + "\n" +
               (held.visible ? hold.text : health_.text(outage));
}

void WindowModel::Timer1Timer() {
    // Once stopped by "Disable" or "Ok", a tick does nothing. A skipped tick changes no label and
    // draws nothing.
    if (!timer1_) return;
    const auto tick = cycle_.Timer1Timer(boxes());
    if (tick.skipped) return;
    if (tick.readerCaption) at(Control::Label5).text = *tick.readerCaption;
    for (const auto& read : tick.reads) showRead(read);
    showDeferred();
    const bool consumed = std::any_of(tick.reads.begin(), tick.reads.end(),
                                      [](const reading::ReadOutcome& r) { return r.consumedAFile(); });
    // The books are read again only when some read in this tick consumed a file.
    refreshState(consumed);
    skin_.draw();
}

void WindowModel::Timer2Timer() {
    at(Control::Label2).text = text::formatTime(engine_.clock().now().time);
    skin_.draw();
}

// Only the mode box triggers a refresh and a draw. The other boxes' text is stored and shows at
// the next draw.
void WindowModel::textChanged(Control box, std::string text) {
    at(box).text = std::move(text);
    // What the mode box holds decides whether reading is held.
    if (box == Control::Edit2) {
        refreshState();
        skin_.draw();
    }
}

void WindowModel::enterPressed(Control box) {
    // Enter in either override box runs BitBtn1Click.
    if (box == Control::Edit1 || box == Control::Edit3) {
        BitBtn1Click();
        return;
    }
    if (box != Control::Edit2) return;
    const std::string& code = control(Control::Edit2).text;
    bool unlocked = false;
    // An empty box is not tried: `unlocked` stays false and the three buttons are hidden. Any
    // verdict but Unlocked, Waiting included, hides them too. The tooltip shows the seconds until
    // the next try is looked at, or nothing when there is no wait.
    if (!code.empty()) {
        const auto verdict = unlock_.tryCode(code, engine_.conf().unlockCodeHash);
        unlocked = verdict == app::UnlockAttempts::Verdict::Unlocked;
        const auto wait = unlock_.waitLeft();
        at(Control::Edit2).hint =
            wait.count() > 0 ? "wrong codes: the next is looked at in " + std::to_string(wait.count()) + " s" : "";
    }
    // The text stays in the box: cleared by the operator, it lets reading go on.
    for (Control c : {Control::B4444, Control::B44, Control::BitBtn3}) at(c).visible = unlocked;
    skin_.draw();
}

void WindowModel::Edit1DblClick() {
    // Two messages: the AIR file path from the company settings, and the agent folder held in the
    // carried state, falling back to the settings' agent path.
    messages_.message("Air filepath " + engine_.state().settings.GenAirFilePath);
    messages_.message("Agent Path for google or dropbox " +
                      engine_.state().carry.agentFolder.value_or(engine_.state().settings.GenAgentFilesPath));
}

void WindowModel::click(Control button) {
    // A disabled control does nothing even when the skin delivers its click. While reading runs,
    // that includes "Read Manual".
    if (!control(button).enabled) return;
    switch (button) {
        case Control::Button1:
            Button1Click();
            break;
        case Control::B4444:
            B4444Click();
            break;
        case Control::B44:
            B44Click();
            break;
        case Control::BitBtn3:
            BitBtn3Click();
            break;
        case Control::BitBtn1:
            BitBtn1Click();
            break;
        case Control::FB1:
            FB1Click();
            break;
        case Control::FB2:
            FB2Click();
            break;
        case Control::B1:
            B1Click();
            break;
        default:
            break;  // B4 has no handler
    }
}

bool WindowModel::shortcut(Shortcut key) {
    // Alt+F4 reaches no item: swallowed, the reader keeps reading.
    if (const MenuItem* item = itemOf(key)) command(item->command);
    // Every key counts as handled, whether or not it reached an item.
    return true;
}

void WindowModel::command(Command c) {
    switch (c) {
        case Command::Minimize:
            N21Click();
            break;
        case Command::Maximize:
            N11Click();
            break;
        case Command::ShowHide:
            ShowHide1Click();
            break;
        case Command::Terminate:
            close1Click();
            break;
        case Command::Visible:
            visible1Click();
            break;
    }
}

bool WindowModel::doubleClicked(Control control) {
    // False for any other control, so the caller knows the double click was not taken.
    if (control != Control::Edit1 && control != Control::Edit3) return false;
    Edit1DblClick();
    return true;
}

void WindowModel::N21Click() { skin_.showWindow(false); }

void WindowModel::N11Click() { skin_.showWindow(true); }

void WindowModel::TrayMessage(bool leftButtonDown) {
    if (leftButtonDown) skin_.popUpMenu();
}

// Closing the window never ends the program. The window is hidden when a tray can bring it back,
// and minimised otherwise.
void WindowModel::FormCloseQuery() {
    if (skin_.trayAvailable()) {
        skin_.showWindow(false);
    } else {
        skin_.minimiseWindow();
    }
}

void WindowModel::setReading(bool running) {
    ControlState& label = at(Control::Label1);
    label.text = running ? kRunning : kStopped;
    label.colour = running ? Colour::Green : Colour::Red;
    timer1_ = running;
    skin_.setTimer(Timer::Polling, running);
    // "Read Manual" is enabled only while reading is stopped, and "Disable" only while it runs.
    // The refresh does not read the books.
    at(Control::B44).enabled = !running;
    at(Control::B4444).enabled = running;
    refreshState();
}

void WindowModel::B4444Click() {
    setReading(false);
    skin_.draw();  // "Read Manual" is enabled before it takes the focus
    skin_.focus(Control::B44);
}

void WindowModel::BitBtn3Click() {
    setReading(true);
    skin_.draw();
}

void WindowModel::Button1Click() {
    // Toggles only the polling timer and Label5. Label1 still says running, so holdReason reports
    // TimerStopped.
    timer1_ = !timer1_;
    skin_.setTimer(Timer::Polling, timer1_);
    at(Control::Label5).text = timer1_ ? kRunning : "Stopped...";
    refreshState();
    skin_.draw();
}

void WindowModel::BitBtn1Click() {
    using Result = reading::ReadOutcome::Result;
    // Settings that cannot be loaded stop the read before it starts. The outage's text is given
    // when there is one, otherwise the profile.
    if (!cycle_.loadSettings()) {
        cannotRun("Read", cycle_.outage() ? cycle_.outage()->what : "the profile could not be applied (see the log)");
        refreshState();
        skin_.draw();
        return;
    }
    const auto read = engine_.automaticReader().readNext(control(Control::Edit1).text);
    if (read.result == Result::Refused || read.result == Result::Outage) {
        // Neither result is shown as a read. Only a refusal is remembered for the labels; an
        // outage leaves the recorded refusal as it was.
        if (read.result == Result::Refused) refusedBy_ = read.error;
        cannotRun("Read", read.error);
    } else {
        spdlog::info("{}", app::describe(read));
        showRead(read);
    }
    refreshState(read.consumedAFile());
    skin_.draw();
}

void WindowModel::B44Click() {
    if (!cycle_.loadSettings()) {
        cannotRun("Read Manual",
                  cycle_.outage() ? cycle_.outage()->what : "the profile could not be applied (see the log)");
        return;
    }
    // A chosen file is posted into the same books: not while another reader works on them.
    try {
        // ensure returns the holder's name when another reader holds the database. An exception
        // counts as the database being unreachable.
        if (const auto holder = engine_.readerLock().ensure()) {
            cannotRun("Read Manual", "another reader holds this database (" + *holder + ")");
            return;
        }
    } catch (const std::exception& e) {
        cannotRun("Read Manual", std::string("the database cannot be reached: ") + e.what());
        return;
    }
    const auto chosen = skin_.chooseAirFile();
    // A cancelled or empty choice returns without touching any state.
    if (!chosen || chosen->empty()) return;
    const auto read = engine_.manualReader().read(*chosen);
    // A failure is logged at error level and a read with a path at info. A read with no path and
    // no failure is not logged.
    if (read.result == reading::ReadOutcome::Result::Failed) {
        spdlog::error("{}", app::describe(read));
    } else if (!read.path.empty()) {
        spdlog::info("{}", app::describe(read));
    }
    showRead(read);
    refreshState();
    skin_.draw();
}

void WindowModel::FB1Click() {
    using Result = reading::ReadOutcome::Result;
    if (!cycle_.loadSettings()) {
        cannotRun("Read ForeignTrans",
                  cycle_.outage() ? cycle_.outage()->what : "the profile could not be applied (see the log)");
        return;
    }
    const auto read = engine_.foreignReader().readNext(control(Control::Edit3).text);
    // Unlike "Read", a refusal here is not recorded in refusedBy_, and the refresh does not read
    // the books.
    if (read.result == Result::Refused || read.result == Result::Outage) {
        cannotRun("Read ForeignTrans", read.error);
    } else {
        spdlog::info("{}", app::describe(read));
        showRead(read);
    }
    refreshState();
    skin_.draw();
}

void WindowModel::FB2Click() {
    posting::ForeignPosting& posting = engine_.foreignPosting();
    // Cleared first, so Label6 takes only a label reached by this posting.
    posting.clearReached();
    try {
        reading::postInHand(engine_.MyConnection1(), engine_.trace(), engine_.state().posting, posting);
    } catch (const std::exception& e) {
        messages_.error(e.what());
        // The error is logged and queued, and the deferred texts it already contains are skipped.
        // The call after the catch shows whatever was deferred since; without an exception, it
        // shows all of them.
        showDeferred(e.what());
    }
    if (!posting.reached().empty()) at(Control::Label6).text = posting.reached();
    showDeferred();
    skin_.draw();
}

void WindowModel::B1Click() {
    try {
        // An excluded carrier posts nothing, quietly, as it stops a read.
        reading::postInHand(engine_.MyConnection1(), engine_.trace(), engine_.state().posting, engine_.posting());
    } catch (const std::exception& e) {
        messages_.error(e.what());
        showDeferred(e.what());
    }
    showDeferred();
}

void WindowModel::toggle(std::initializer_list<Control> controls) {
    // Each control's visibility is flipped from its current value, so a second press restores what
    // the first changed.
    for (Control c : controls) at(c).visible = !control(c).visible;
    skin_.draw();
}

void WindowModel::ShowHide1Click() { toggle({Control::Edit2, Control::Button1, Control::Label5, Control::Label6}); }

void WindowModel::close1Click() { skin_.quit(); }

void WindowModel::visible1Click() { toggle({Control::BitBtn1, Control::Edit1}); }

}  // namespace varnok::window
