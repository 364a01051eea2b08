// A line from standard input with the terminal's echo off.
#include "platform/prompt.hpp"

#include <termios.h>
#include <unistd.h>

#include <iostream>

namespace varnok::platform {

std::string readHiddenLine(const std::string& prompt) {
    const bool terminal = ::isatty(STDIN_FILENO) != 0;
    termios saved{};
    // On a terminal, the prompt goes to stderr so stdout stays clean, and echo is switched off.
    // Piped input is read as it is, with no prompt.
    if (terminal) {
        std::cerr << prompt << std::flush;
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    // The saved settings come back after the read. A newline is printed because the user's Enter
    // was not echoed.
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << "\n";
    }
    // Drops a trailing carriage return left by CRLF input.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace varnok::platform
