// ASCII letter case, the one helper for names that are compared without regard to case
// (parameters, columns, site keys, code pages, airports). Bytes above 127 are left alone:
// Arabic texts have no case, and Windows-1256 bytes must never be changed. And the one way a
// text from outside is shown in a log, a status line or a trace row (printable).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::text {

constexpr char asciiUpper(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char asciiLower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string asciiUpper(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = asciiUpper(c);
    return r;
}

inline std::string asciiLower(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = asciiLower(c);
    return r;
}

inline bool asciiEqualIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return true;
}

// Bytes as lower-case hexadecimal digits, two a byte (salts, hashes, tokens).
inline std::string lowerHex(const std::vector<unsigned char>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// How many bytes the UTF-8 character at the start of `s` takes: 0 when they form none (a
// stray continuation byte, a lead byte without its followers, an overlong or surrogate form).
inline std::size_t utf8CharacterLength(std::string_view s) noexcept {
    if (s.empty()) return 0;
    const auto b = static_cast<unsigned char>(s[0]);
    if (b < 0x80) return 1;
    const std::size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (length == 0 || s.size() < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return 0;
    }
    const auto second = static_cast<unsigned char>(s[1]);
    if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second >= 0xA0) || (b == 0xF0 && second < 0x90) ||
        (b == 0xF4 && second >= 0x90)) {
        return 0;
    }
    return length;
}

// A text as a log line, a status line or a trace row shows it: control characters, and bytes
// that make no UTF-8 character (a record's raw bytes quoted as they stand), as \xNN. A NUL or a
// line break from a file can then neither cut the text short nor forge a line of its own, and
// a stray byte cannot make the text one the database refuses to store.
inline std::string printable(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto u = static_cast<unsigned char>(s[i]);
        const std::size_t length = utf8CharacterLength(s.substr(i));
        if (length > 1) {
            out.append(s, i, length);
            i += length;
        } else if (length == 0 || u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
            ++i;
        } else {
            out += s[i++];
        }
    }
    return out;
}

// True when printable() would give `s` back as it is.
inline bool isPrintable(std::string_view s) noexcept {
    for (std::size_t i = 0; i < s.size();) {
        const auto u = static_cast<unsigned char>(s[i]);
        if (u < 0x80) {
            if (u < 0x20 || u == 0x7f) return false;
            ++i;
            continue;
        }
        const std::size_t length = utf8CharacterLength(s.substr(i));
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// True when every byte is below 0x80, eight at a time: most records are plain ASCII, and this
// is asked of every record before anything else.
inline bool isAscii(std::string_view s) noexcept {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) return false;
    }
    for (; i < s.size(); ++i) {
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    }
    return true;
}

// A text reduced to printable ASCII, every other character a '?': what any column in any code
// page can hold, for the record of a failure that must be written whatever the text says.
inline std::string printableAscii(std::string_view s) {
    const std::string shown = printable(s);
    std::string out;
    out.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size();) {
        if (static_cast<unsigned char>(shown[i]) < 0x80) {
            out += shown[i++];
        } else {
            out += '?';
            i += std::max<std::size_t>(1, utf8CharacterLength(std::string_view(shown).substr(i)));
        }
    }
    return out;
}

}  // namespace varnok::text
