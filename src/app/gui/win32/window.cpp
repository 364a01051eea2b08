// Running the Win32 window, and drawing it to a PNG file.
#include "app/gui/win32/main_form.hpp"
#include "app/log_channel.hpp"
#include "app/window/session.hpp"
#include "platform/windows/wide.hpp"

namespace varnok::gui::win32 {
namespace {

using platform::windows::widen;

// Lets the window paint itself before it is drawn to a file.
void paintPending() {
    MSG message{};
    for (int i = 0; i < 50 && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

class Win32Front final : public window::Front {
public:
    void tell(const std::string& caption, const std::string& text) override {
        ::MessageBoxW(nullptr, widen(text).c_str(), widen(caption).c_str(), MB_OK | MB_ICONERROR);
    }
    int loop(app::Engine& engine, window::MessageQueue& messages) override {
        MainForm form(engine, messages);
        form.showWindow(true);
        form.model().start();
        return form.run();
    }
    std::string picture(app::Engine& engine, window::MessageQueue& messages, bool fixed) override {
        MainForm form(engine, messages);
        form.showWindow(true);
        if (!fixed) form.model().start();  // the real state: an outage, no settings, whatever it is
        form.setTimer(window::Timer::Polling, false);
        form.setTimer(window::Timer::Clock, false);
        paintPending();
        return form.picture();
    }
};

}  // namespace

int runWindow(const std::filesystem::path& profileDir) {
    // A program of the window subsystem has no console: its lines go to a log file of its own,
    // beside the service's, and to the Event Log.
    app::addServiceLogSinks("varnok-window");
    Win32Front front;
    return window::runWindow(front, profileDir);
}

int saveScreenshot(const std::string& png, const std::filesystem::path& profileDir, bool fixed) {
    Win32Front front;
    return window::saveScreenshot(front, png, profileDir, fixed);
}

}  // namespace varnok::gui::win32
