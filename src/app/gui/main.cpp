// Entry of varnok-reader-window: the operator window (and the same verbs as varnok-reader).
#include <exception>
#include <iostream>

#include "app/cli.hpp"
#include "app/gui/window.hpp"

int main(int argc, char** argv) {
    varnok::app::WindowHooks hooks;
    hooks.runWindow = varnok::gui::runWindow;
    hooks.screenshot = varnok::gui::saveScreenshot;
    try {
        return varnok::app::runCli(argc, argv, hooks);
    } catch (const std::exception& e) {
        std::cerr << "varnok-reader-window: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "varnok-reader-window: an unknown error ended the program\n";
    }
    return 1;
}
