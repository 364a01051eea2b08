// Entry points of the window for the command line.
#pragma once

#include <filesystem>
#include <string>

namespace varnok::gui {

// The window with its tray icon: start-up, then the event loop until "Terminate".
int runWindow(int argc, char** argv, const std::filesystem::path& profileDir);

// Renders the window offscreen to a PNG of its client area: started from the profile as the
// window would be, in the state it is really in (no file is read); or, `fixed`, the picture
// for the documentation, without a database.
int saveScreenshot(int argc, char** argv, const std::string& png, const std::filesystem::path& profileDir, bool fixed);

}  // namespace varnok::gui
