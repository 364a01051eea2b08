// A skin that draws nothing and remembers what the window model asked of it: the window's
// rules tested with no toolkit and no display, on every platform.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/window/skin.hpp"

namespace varnok::testsupport {

class FakeSkin final : public window::Skin {
public:
    void draw() override { ++draws; }
    std::optional<std::string> chooseAirFile() override {
        ++choices;
        return chosen;
    }
    void showWindow(bool shown) override {
        visible = shown;
        minimised = false;
    }
    void minimiseWindow() override { minimised = true; }
    void popUpMenu() override { ++menus; }
    void setTimer(window::Timer timer, bool running) override {
        (timer == window::Timer::Polling ? pollingTimer : clockTimer) = running;
    }
    void focus(window::Control control) override { focused = control; }
    void messagesWaiting() override { ++waiting; }
    bool trayAvailable() const override { return tray; }
    void quit() override { quitted = true; }

    int draws = 0;
    int choices = 0;
    int menus = 0;
    int waiting = 0;
    std::optional<std::string> chosen;  // what the operator picks in the file dialog
    bool visible = true;
    bool minimised = false;
    bool pollingTimer = false;
    bool clockTimer = false;
    std::optional<window::Control> focused;
    bool tray = true;
    bool quitted = false;
};

}  // namespace varnok::testsupport
