// Reading a secret from the console without showing it.
#pragma once

#include <string>

namespace varnok::platform {

// Shows `prompt` on stderr and reads one line from standard input without echoing it when
// that is a console or terminal; a line from a pipe is read as it is. The line break is not
// part of the result.
std::string readHiddenLine(const std::string& prompt);

}  // namespace varnok::platform
