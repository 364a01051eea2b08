// Text for a Windows console as UTF-16, for a file or a pipe as UTF-8; std::cout and std::cerr
// go through the same, a whole line (or what a flush hands over) at a time.
#include "platform/windows/console.hpp"

#include <iostream>
#include <streambuf>
#include <string>

#include "platform/console.hpp"
#include "platform/windows/wide.hpp"

namespace varnok::platform {
namespace windows {

void writeTextTo(HANDLE handle, std::string_view utf8) {
    if (utf8.empty() || handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        const std::wstring wide = widen(utf8);
        std::size_t done = 0;
        while (done < wide.size()) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16384));
            if (!::WriteConsoleW(handle, wide.data() + done, chunk, &written, nullptr) || written == 0) return;
            done += written;
        }
        return;
    }
    while (!utf8.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(utf8.size(), 1 << 20));
        if (!::WriteFile(handle, utf8.data(), chunk, &written, nullptr) || written == 0) return;
        utf8.remove_prefix(written);
    }
}

}  // namespace windows

namespace {

// Keeps what it is given until a flush, then hands over every whole UTF-8 character: a
// character split between two insertions is never converted in halves.
class ConsoleBuffer final : public std::streambuf {
public:
    explicit ConsoleBuffer(Stream stream) : stream_(stream) {}

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) pending_ += static_cast<char>(c);
        if (pending_.size() >= 8192) sync();
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        pending_.append(s, static_cast<std::size_t>(n));
        if (pending_.size() >= 8192) sync();
        return n;
    }
    int sync() override {
        std::size_t whole = pending_.size();
        // Back up over an unfinished character: at most three continuation bytes and its lead.
        for (std::size_t back = 1; back <= 4 && back <= pending_.size(); ++back) {
            const auto byte = static_cast<unsigned char>(pending_[pending_.size() - back]);
            if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
            const std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            if (length > back) whole = pending_.size() - back;
            break;
        }
        writeText(stream_, std::string_view(pending_).substr(0, whole));
        pending_.erase(0, whole);
        return 0;
    }

private:
    Stream stream_;
    std::string pending_;
};

}  // namespace

void writeText(Stream stream, std::string_view utf8) {
    windows::writeTextTo(::GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), utf8);
}

void routeStandardStreams() {
    // Never destroyed: std::cout is flushed at exit, after static objects may be gone.
    static auto* out = new ConsoleBuffer(Stream::Out);
    static auto* error = new ConsoleBuffer(Stream::Error);
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(out);
    std::cerr.rdbuf(error);
}

}  // namespace varnok::platform
