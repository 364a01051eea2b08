// Entry points of the window for the command line.
#pragma once

#include <filesystem>
#include <string>

namespace varnok::gui {

// The window with its tray icon: start-up, then the event loop until "Terminate".
int runWindow(int argc, char** argv, const std::filesystem::path& profileDir);

// Renders the window as it shows at start, offscreen, to a PNG of its client area.
int saveScreenshot(int argc, char** argv, const std::string& png);

}  // namespace varnok::gui
