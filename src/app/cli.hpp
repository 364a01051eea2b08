// The command line of varnok-reader.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace varnok::app {

// The window lives in its own library; the command line reaches it through these.
struct WindowHooks {
    std::function<int(int, char**, const std::filesystem::path&)> runWindow;
    std::function<int(int, char**, const std::string&)> screenshot;
};

// Runs the verb the arguments name; returns the process exit status.
int runCli(int argc, char** argv, const WindowHooks& hooks = {});

}  // namespace varnok::app
