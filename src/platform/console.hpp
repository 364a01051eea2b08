// What the program prints for the person at the keyboard: UTF-8 inside the program. A Windows
// console shows text in its own code page, where UTF-8 bytes come out as "Ø´Ø±Ù…"; there
// the text goes to the console as UTF-16, and to a file or a pipe as the UTF-8 it is.
#pragma once

#include <string_view>

namespace varnok::platform {

enum class Stream { Out, Error };

// Writes the text as it is: nothing is added or buffered.
void writeText(Stream stream, std::string_view utf8);

// Sends std::cout and std::cerr through writeText from now on (a no-op where the console
// takes UTF-8 as it is).
void routeStandardStreams();

}  // namespace varnok::platform
