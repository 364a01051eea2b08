// A command line as Windows splits it (CommandLineToArgvW and the C runtime): the form in which
// the Service Control Manager keeps the service's program and arguments.
#pragma once

#include <string>
#include <vector>

namespace varnok::platform {

// `arguments[0]` is the program, in quotes as it stands (Windows reads the program name up to
// its closing quote, with no escapes); every other argument is quoted when it is empty or holds
// a blank, a tab or a quote, with the backslashes before a quote (and before the closing one)
// doubled, so that "C:\ProgramData\Varnok\" is not read as a path ending in a quote.
std::string windowsCommandLine(const std::vector<std::string>& arguments);

}  // namespace varnok::platform
