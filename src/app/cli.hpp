// The command line of varnok-reader.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace varnok::app {

// The window lives in its own library; the command line reaches it through these.
struct WindowHooks {
    std::function<int(int, char**, const std::filesystem::path&)> runWindow;
    // Renders the window to a PNG: as it stands with this profile, or (`fixed`) the picture
    // for the documentation, with no database and a clock at 00:00:00.
    std::function<int(int, char**, const std::string& png, const std::filesystem::path& profileDir, bool fixed)>
        screenshot;
};

// Runs the verb the arguments name; returns the process exit status.
int runCli(int argc, char** argv, const WindowHooks& hooks = {});

}  // namespace varnok::app
