// Entry of varnok-reader-window: the operator window (and the same verbs as varnok-reader).
#include "app/cli.hpp"
#include "app/gui/window.hpp"

int main(int argc, char** argv) {
    varnok::app::WindowHooks hooks;
    hooks.runWindow = varnok::gui::runWindow;
    hooks.screenshot = varnok::gui::saveScreenshot;
    return varnok::app::runCli(argc, argv, hooks);
}
