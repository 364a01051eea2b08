// Single-byte code pages through a table built once from iconv, so converting a text is a
// table look-up per byte and safe to share between threads.
#include "text/codepage.hpp"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <stdexcept>

#include "text/ascii.hpp"
#include "text/conversion_error.hpp"

namespace varnok::text {
namespace {

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one code point at `i`, advancing it; returns false on malformed input.
bool nextCodePoint(std::string_view s, std::size_t& i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    if (b0 < 0x80) {
        cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        cp = b0 & 0x1F;
        extra = 1;
    } else if ((b0 & 0xF0) == 0xE0) {
        cp = b0 & 0x0F;
        extra = 2;
    } else if ((b0 & 0xF8) == 0xF0) {
        cp = b0 & 0x07;
        extra = 3;
    } else {
        return false;
    }
    if (i + static_cast<std::size_t>(extra) >= s.size() && extra > 0) return false;
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return true;
}

}  // namespace

CodePage::CodePage(std::string_view name) : name_(name) {
    const std::string upper = asciiUpper(name);
    if (upper.empty() || upper == "UTF-8" || upper == "UTF8") {
        passThrough_ = true;
        return;
    }
    const iconv_t opened = iconv_open("UTF-32LE", name_.c_str());
    if (opened == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr): iconv's own failure value
        throw std::invalid_argument("unknown code page '" + name_ + "'");
    }
    // Closed however the table building ends.
    const std::unique_ptr<void, int (*)(iconv_t)> handle(opened, iconv_close);
    const iconv_t cd = handle.get();
    for (int byte = 0; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        char out[16];
        char* inPtr = &in;
        char* outPtr = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const std::size_t produced = sizeof out - outLeft;
        if (rc == static_cast<std::size_t>(-1) || produced != 4) {
            if (errno == EINVAL && byte >= 0x80) {
                throw std::invalid_argument("code page '" + name_ + "' is not a single-byte code page");
            }
            appendUtf8(toUtf8_[static_cast<std::size_t>(byte)], 0xFFFD);
            continue;
        }
        const char32_t cp = static_cast<char32_t>(static_cast<unsigned char>(out[0])) |
                            static_cast<char32_t>(static_cast<unsigned char>(out[1])) << 8 |
                            static_cast<char32_t>(static_cast<unsigned char>(out[2])) << 16 |
                            static_cast<char32_t>(static_cast<unsigned char>(out[3])) << 24;
        appendUtf8(toUtf8_[static_cast<std::size_t>(byte)], cp);
        fromUnicode_.emplace(cp, static_cast<unsigned char>(byte));
    }
}

std::string CodePage::decode(std::string_view bytes) const {
    if (passThrough_) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += toUtf8_[b];
        }
    }
    return out;
}

std::string CodePage::encode(std::string_view utf8) const {
    if (passThrough_) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            out += utf8[i++];
            continue;
        }
        const std::size_t start = i;
        char32_t cp = 0;
        if (!nextCodePoint(utf8, i, cp)) {
            throw ConversionError("'" + std::string(utf8) + "' is not valid UTF-8", std::string(utf8));
        }
        const auto it = fromUnicode_.find(cp);
        if (it == fromUnicode_.end()) {
            throw ConversionError("'" + std::string(utf8.substr(start, i - start)) + "' in '" + std::string(utf8) +
                                      "' cannot be stored in code page " + name_,
                                  std::string(utf8));
        }
        out += static_cast<char>(it->second);
    }
    return out;
}

std::size_t utf8Length(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

std::string utf8Prefix(std::string_view utf8, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            if (seen == count) return std::string(utf8.substr(0, i));
            ++seen;
        }
    }
    return std::string(utf8);
}

}  // namespace varnok::text
