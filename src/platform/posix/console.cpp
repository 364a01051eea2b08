// The terminal takes UTF-8 as it is: standard output and error are written unchanged.
#include "platform/console.hpp"

#include <unistd.h>

#include <cerrno>

namespace varnok::platform {

void writeText(Stream stream, std::string_view utf8) {
    const int fd = stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO;
    while (!utf8.empty()) {
        const ssize_t n = ::write(fd, utf8.data(), utf8.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nobody is reading: the text has nowhere to go
        utf8.remove_prefix(static_cast<std::size_t>(n));
    }
}

void routeStandardStreams() {}

}  // namespace varnok::platform
