// The operator window without a toolkit: what each control shows, the reading state and the two
// timers, the hidden controls and their keys, the unlock code, the tray menu, the connection
// events and the messages to the operator. The Qt skin and the Win32 skin only draw it and hand
// it their events; the tests drive it through a skin of their own, with no display.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/engine.hpp"
#include "app/health_line.hpp"
#include "app/polling_cycle.hpp"
#include "app/unlock_code.hpp"
#include "app/window/controls.hpp"
#include "app/window/message_queue.hpp"
#include "app/window/skin.hpp"

namespace varnok::window {

inline constexpr const char* kRunning = "Running...";
inline constexpr const char* kStopped = "Stopped";

class WindowModel {
public:
    // `messages` is the engine's operator channel: what the engine and the readers tell the
    // operator arrives there and is shown by the skin.
    WindowModel(app::Engine& engine, MessageQueue& messages, Skin& skin);
    ~WindowModel();
    WindowModel(const WindowModel&) = delete;
    WindowModel& operator=(const WindowModel&) = delete;

    // After start-up (Engine::configure): loads the company settings, or notes the outage that
    // keeps them away, shows the last file number from the books, starts both timers.
    void start();

    const ControlState& control(Control c) const { return controls_[static_cast<std::size_t>(c)]; }
    // The tray icon's tooltip: the reading state, the database's, and what holds reading up.
    const std::string& trayTip() const noexcept { return trayTip_; }
    bool pollingTimerRunning() const noexcept { return timer1_; }
    std::optional<Message> nextMessage() { return messages_.next(); }
    app::PollingCycle& cycle() noexcept { return cycle_; }

    // Events, named for the controls and handlers the operators' instructions name.
    void Timer1Timer();
    void Timer2Timer();
    // A box's text changed (the operator typed, or pasted).
    void textChanged(Control box, std::string text);
    // Enter in a box: Edit1 and Edit3 read at once, Edit2 checks the unlock code.
    void enterPressed(Control box);
    // A double click on a control; true when it was taken. On Edit1 or Edit3: the AIR folder
    // and the agent folder (Edit1DblClick).
    bool doubleClicked(Control control);
    void Edit1DblClick();
    void click(Control button);
    // A menu item chosen, or reached by its key.
    void command(Command c);
    // True when the key was taken (the skin then does nothing more with it): a hidden item's key
    // runs its command, Alt+F4 is swallowed.
    bool shortcut(Shortcut key);
    void N21Click();  // "Minimize"
    void N11Click();  // "Maximize"
    // The tray icon's callback: only a left click pops the menu up.
    void TrayMessage(bool leftButtonDown);
    // The window's close box, Alt+F4's close, the taskbar's "Close window": never an end.
    void FormCloseQuery();

    void B4444Click();    // "Disable"
    void BitBtn3Click();  // "Enable"
    void Button1Click();  // "Ok"
    void BitBtn1Click();  // "Read"
    void B44Click();      // "Read Manual"
    void FB1Click();      // "Read ForeignTrans"
    void FB2Click();      // "Save To Files"
    void B1Click();       // post the ticket in hand
    void ShowHide1Click();
    void close1Click();
    void visible1Click();

private:
    ControlState& at(Control c) { return controls_[static_cast<std::size_t>(c)]; }
    void installConnectionEvents();
    void tellConnectionEvent(std::string text);
    void showDeferred(const std::string& alreadyShown = {});
    void showRead(const reading::ReadOutcome& read);
    // Why a button cannot do what it is for, once, as a message.
    void cannotRun(const std::string& what, const std::string& why);
    void setReading(bool running);
    // The labels of the database and of what holds reading up, and the tray's tooltip; with
    // `readBooks`, also the last number consumed, as the books hold it.
    void refreshState(bool readBooks = false);
    struct HoldReason {
        app::Hold kind = app::Hold::None;
        std::string text;  // the whole reason, for the tooltip
    };
    HoldReason holdReason() const;
    bool modeBoxHolds() const;
    app::PollingCycle::Boxes boxes() const;
    void toggle(std::initializer_list<Control> controls);

    app::Engine& engine_;
    MessageQueue& messages_;
    Skin& skin_;
    app::PollingCycle cycle_;
    app::HealthLine health_;
    app::UnlockAttempts unlock_;
    std::array<ControlState, kControlCount> controls_{};
    std::string trayTip_;
    bool timer1_ = true;
    std::string refusedBy_;              // another reader holds the database: what the server says of it
    std::vector<std::string> deferred_;  // connection messages held while a transaction is open
};

}  // namespace varnok::window
