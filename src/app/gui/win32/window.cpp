// Running the Win32 window, and drawing it to a PNG file.
#include <spdlog/spdlog.h>

#include <fstream>

#include "app/cli_verbs.hpp"
#include "app/gui/win32/main_form.hpp"
#include "app/log_channel.hpp"
#include "app/window/session.hpp"
#include "platform/paths.hpp"
#include "platform/windows/wide.hpp"

namespace varnok::gui::win32 {
namespace {

using platform::windows::widen;

void tell(const std::string& caption, const std::string& text) {
    ::MessageBoxW(nullptr, widen(text).c_str(), widen(caption).c_str(), MB_OK | MB_ICONERROR);
}

// Lets the window paint itself before it is drawn to a file.
void paintPending() {
    MSG message{};
    for (int i = 0; i < 50 && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

}  // namespace

int runWindow(const std::filesystem::path& profileDir) {
    // A program of the window subsystem has no console: its lines go to a log file of its own,
    // beside the service's, and to the Event Log.
    app::addServiceLogSinks("varnok-window");
    std::string refusal;
    const auto guard = window::takeWindowLock(refusal);
    if (!guard) {
        spdlog::error("{}", refusal);
        tell("Error", refusal);
        return 1;
    }
    auto session = window::openSession(profileDir);
    if (session->started.end == app::StartupResult::End::Quit) {
        while (const auto m = session->messages.next()) tell(m->caption, m->text);
        return app::startupFailure(session->started);
    }
    try {
        MainForm form(session->engine, session->messages);
        form.showWindow(true);
        form.model().start();
        return form.run();
    } catch (const std::exception& e) {
        spdlog::critical("the window ends: {}", e.what());
        tell("Error", e.what());
        return 1;
    }
}

int saveScreenshot(const std::string& png, const std::filesystem::path& profileDir, bool fixed) {
    window::MessageQueue quiet;  // start-up's complaints are in the log, not in boxes
    core::SystemClock clock;
    app::Engine engine(quiet, clock);
    app::StartupResult started;
    if (!fixed) started = engine.configure(profileDir);
    MainForm form(engine, quiet);
    form.showWindow(true);
    if (!fixed) form.model().start();  // the real state: an outage, no settings, whatever it is
    form.setTimer(window::Timer::Polling, false);
    form.setTimer(window::Timer::Clock, false);
    paintPending();
    const std::string picture = form.picture();
    std::ofstream out(platform::pathOf(png), std::ios::binary | std::ios::trunc);
    out << picture;
    if (picture.empty() || !out) {
        spdlog::error("cannot write {}", png);
        return 1;
    }
    spdlog::info("window drawn to {}", png);
    if (!fixed && !started.profileApplied) {
        spdlog::error("the profile in {} could not be applied: the picture shows a window that reads nothing",
                      platform::textOf(profileDir));
        return started.configError ? app::kExitConfig : 1;
    }
    return 0;
}

}  // namespace varnok::gui::win32
