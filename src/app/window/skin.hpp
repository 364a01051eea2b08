// What a toolkit provides to the window model: a small table of calls, as a tray program's
// core declares what its front ends must do. The model decides everything; a skin draws, asks
// the operator for a file, shows or hides the window, pops the menu up, runs the timers and
// ends the program.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "app/window/controls.hpp"

namespace varnok::window {

enum class Timer { Polling, Clock };  // Timer1 and Timer2
inline constexpr std::chrono::milliseconds kPollingInterval{9500};
inline constexpr std::chrono::milliseconds kClockInterval{1000};

class Skin {
public:
    virtual ~Skin() = default;
    // Draw every control (and the tray's tooltip) as the model has it now.
    virtual void draw() = 0;
    // The open-file dialog of "Read Manual": a text file, or nothing when cancelled.
    virtual std::optional<std::string> chooseAirFile() = 0;
    // Show the window (and make it active) or hide it.
    virtual void showWindow(bool shown) = 0;
    // Minimise it to the taskbar: a desktop without a tray could not bring a hidden one back.
    virtual void minimiseWindow() = 0;
    // Bring the window to the foreground and pop the menu up at the cursor.
    virtual void popUpMenu() = 0;
    virtual void setTimer(Timer timer, bool running) = 0;
    virtual void focus(Control control) = 0;
    // Messages are waiting (WindowModel::nextMessage): show them without holding the caller,
    // which may be in the middle of a cycle.
    virtual void messagesWaiting() = 0;
    // Whether the desktop has a tray to keep the program in while the window is hidden.
    virtual bool trayAvailable() const = 0;
    // End the program; the tray icon goes with it.
    virtual void quit() = 0;
};

}  // namespace varnok::window
