// The console's side of platform/console.hpp, for the tests that hand it a screen buffer.
#pragma once

#include <windows.h>

#include <string_view>

namespace varnok::platform::windows {

// A console handle gets the text as UTF-16 (WriteConsoleW); a file or a pipe gets its bytes.
void writeTextTo(HANDLE handle, std::string_view utf8);

}  // namespace varnok::platform::windows
