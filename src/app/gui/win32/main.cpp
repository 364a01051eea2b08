// Entry of varnok-window.exe: the operator window on Windows (and the verbs of varnok-reader).
#include <spdlog/spdlog.h>

#include <exception>

#include "app/cli.hpp"
#include "app/gui/win32/main_form.hpp"

int main(int argc, char** argv) {
    varnok::app::WindowHooks hooks;
    hooks.runWindow = [](int, char**, const std::filesystem::path& profileDir) {
        return varnok::gui::win32::runWindow(profileDir);
    };
    hooks.screenshot = [](int, char**, const std::string& png, const std::filesystem::path& profileDir, bool fixed) {
        return varnok::gui::win32::saveScreenshot(png, profileDir, fixed);
    };
    try {
        return varnok::app::runCli(argc, argv, hooks);
    } catch (const std::exception& e) {
        spdlog::critical("varnok-window: {}", e.what());  // no console to say it on: the log has it
        return 1;
    }
}
