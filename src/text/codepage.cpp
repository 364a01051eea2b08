// Single-byte code pages through a table, so converting a text is a look-up per byte and safe
// to share between threads.
#include "text/codepage.hpp"

#include <stdexcept>

#include "text/ascii.hpp"
#include "text/conversion_error.hpp"

namespace varnok::text {
namespace {

// Converts between UTF-8 and a single-byte code page chosen by name. UTF-8, or an empty name,
// passes bytes through; ISO-8859-1 maps each byte to the code point of the same value; the
// Windows-1256 names take the upper half from kWindows1256. The constructor builds both directions
// once: toUtf8_ holds each byte's UTF-8, and fromUnicode_ maps a code point back to its byte, so
// decode and encode only look up. encode throws ConversionError on malformed input or a character
// the page lacks, while encodeMarking writes '?' and reports the first such character. The free
// helpers count, cut and check UTF-8 by its lead and continuation bytes.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // Example: U+00E9 gives 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // Four bytes from U+10000 up, the lead byte carrying the top three bits.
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
    // The lead byte's form sets how many continuation bytes follow and which of its low bits start
    // the code point.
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
    // The last continuation byte sits at i + extra, so it must lie below s.size(); a sequence cut
    // off at the end fails here instead of reading past the text.
    if (i + static_cast<std::size_t>(extra) >= s.size() && extra > 0) return false;
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return true;
}

// Windows-1256 (Arabic), bytes 0x80 to 0xFF; below that it is ASCII. Every byte is defined.
// One table for every platform: the Windows build has no iconv, and the same bytes must give
// the same texts wherever the reader runs.
constexpr std::array<char16_t, 128> kWindows1256 = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0679, 0x2039, 0x0152, 0x0686, 0x0698, 0x0688,  // 88
    0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA,  // 98
    0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F,  // B8
    0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,  // C0
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,  // C8
    0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7,  // D0
    0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643,  // D8
    0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF,  // E8
    0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7,  // F0
    0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,  // F8
};

}  // namespace

CodePage::CodePage(std::string_view name) : name_(name) {
    const std::string upper = asciiUpper(name);
    // Names compare without regard to case, and an empty name counts as UTF-8.
    if (upper.empty() || upper == "UTF-8" || upper == "UTF8") {
        passThrough_ = true;
        return;
    }
    const char16_t* upperHalf = nullptr;  // nothing: the byte is its own code point (ISO-8859-1)
    if (upper == "CP1256" || upper == "WINDOWS-1256" || upper == "CP-1256") {
        upperHalf = kWindows1256.data();
    } else if (upper != "ISO-8859-1" && upper != "ISO8859-1" && upper != "LATIN1") {
        throw std::invalid_argument("unknown code page '" + name_ + "' (known: CP1256, ISO-8859-1, UTF-8)");
    }
    for (int byte = 0; byte < 256; ++byte) {
        // Bytes below 0x80, and every byte of ISO-8859-1, map to themselves; only the Windows-1256
        // upper half is looked up in the table.
        const char32_t cp = byte < 0x80 || upperHalf == nullptr ? static_cast<char32_t>(byte) : upperHalf[byte - 0x80];
        appendUtf8(toUtf8_[static_cast<std::size_t>(byte)], cp);
        // emplace leaves an existing entry alone, so a code point reached by two bytes encodes to
        // the lower byte.
        fromUnicode_.emplace(cp, static_cast<unsigned char>(byte));
    }
}

std::string CodePage::decode(std::string_view bytes) const {
    if (passThrough_) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes below 0x80 are the same in every page handled here, so they are copied without a
        // look-up.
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
        // ASCII is copied unchanged, so an all-ASCII text never reaches the look-up.
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            out += utf8[i++];
            continue;
        }
        const std::size_t start = i;
        char32_t cp = 0;
        if (!nextCodePoint(utf8, i, cp)) {
            // The message quotes the whole text, which is also passed to the error as its value.
            throw ConversionError("'" + std::string(utf8) + "' is not valid UTF-8", std::string(utf8));
        }
        const auto it = fromUnicode_.find(cp);
        if (it == fromUnicode_.end()) {
            // Here the message quotes only the character that failed, from `start` to the advanced
            // `i`, along with the whole text.
            throw ConversionError("'" + std::string(utf8.substr(start, i - start)) + "' in '" + std::string(utf8) +
                                      "' cannot be stored in code page " + name_,
                                  std::string(utf8));
        }
        out += static_cast<char>(it->second);
    }
    return out;
}

std::string CodePage::encodeMarking(std::string_view utf8, std::string& unheld) const {
    // Cleared first, so an empty `unheld` after the call means every character was held.
    unheld.clear();
    if (passThrough_) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t start = i;
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            out += utf8[i++];
            continue;
        }
        char32_t cp = 0;
        // Malformed input still throws; only up to eight bytes from the bad place go with the
        // error.
        if (!nextCodePoint(utf8, i, cp)) throw ConversionError("not valid UTF-8", std::string(utf8.substr(start, 8)));
        const auto it = fromUnicode_.find(cp);
        if (it != fromUnicode_.end()) {
            out += static_cast<char>(it->second);
            continue;
        }
        // Only the first character the page cannot hold is reported; each such character becomes
        // one '?'.
        if (unheld.empty()) unheld = std::string(utf8.substr(start, i - start));
        out += '?';
    }
    return out;
}

bool isUtf8BeyondAscii(std::string_view bytes) {
    // The shortest form only, no surrogates, nothing past U+10FFFF: what an encoder writes, and
    // what utf8CharacterLength takes for a character.
    bool beyond = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8CharacterLength(bytes.substr(i));
        // Any malformed sequence makes the answer false, even after multi-byte characters; pure
        // ASCII and the empty text are false as well.
        if (length == 0) return false;
        beyond = beyond || length > 1;
        i += length;
    }
    return beyond;
}

std::size_t utf8Length(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8) {
        // Counts lead bytes only: "é" is two bytes and one character.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

std::string utf8Prefix(std::string_view utf8, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            // Stops at the lead byte of character `count`: "aé" with count 1 gives "a", and count
            // 0 gives an empty string. A count at or past the length returns the whole text.
            if (seen == count) return std::string(utf8.substr(0, i));
            ++seen;
        }
    }
    return std::string(utf8);
}

}  // namespace varnok::text
