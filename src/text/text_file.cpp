// UTF-16 with a byte-order mark to UTF-8; UTF-8 passes, its mark dropped.
#include "text/text_file.hpp"

#include "text/conversion_error.hpp"

namespace varnok::text {
namespace {

// Writes one code point as 1 to 4 bytes; surrogate values never arrive, since lone ones are
// refused and pairs are combined first.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string utf8FromTextFile(std::string_view bytes, const std::string& file) {
    // Checked before the UTF-16 marks; text with no mark is returned as it stands, taken as UTF-8
    // without validation.
    if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
    const bool little = bytes.starts_with("\xFF\xFE");
    const bool big = bytes.starts_with("\xFE\xFF");
    if (!little && !big) return std::string(bytes);
    // Builds the error rather than throwing it, so each use reads throw refuse(...).
    const auto refuse = [&file](const std::string& why) {
        return ConversionError(file + " is saved as UTF-16 (\"Unicode\") and " + why +
                                   "; save it as UTF-8 (in Notepad: Save As, Encoding UTF-8)",
                               file);
    };
    bytes.remove_prefix(2);
    if (bytes.size() % 2 != 0) throw refuse("ends in half a character");
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        // In little-endian order the second byte is the high one: FF FE 41 00 gives 0x0041, "A".
        return static_cast<char16_t>(little ? (b << 8) | a : (a << 8) | b);
    };
    std::string out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate must be followed by another whole unit.
            if (i + 2 >= bytes.size()) throw refuse("ends in half a character");
            const char16_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) throw refuse("holds a character that is not valid");
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
            // Skips the low unit; the loop's own step passes the high one.
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            // A low surrogate here has no high one before it.
            throw refuse("holds a character that is not valid");
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

}  // namespace varnok::text
