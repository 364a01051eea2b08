// A line from the console with its echo off.
#include "platform/prompt.hpp"

#include <windows.h>

#include <iostream>

namespace varnok::platform {

std::string readHiddenLine(const std::string& prompt) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    // GetConsoleMode fails when input is a pipe or file; then no prompt is written and the echo
    // setting is left alone.
    const bool console = ::GetConsoleMode(input, &saved) != 0;
    if (console) {
        std::cerr << prompt << std::flush;
        ::SetConsoleMode(input, saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    }
    std::string line;
    std::getline(std::cin, line);
    if (console) {
        ::SetConsoleMode(input, saved);
        std::cerr << "\n";
    }
    // Input read from a pipe or file can keep the carriage return of a CRLF line ending; it is
    // dropped here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace varnok::platform
