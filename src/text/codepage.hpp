// Conversion between the program's UTF-8 texts and an 8-bit code page such as Windows-1256,
// the form in which the agency's database and the AIR files keep their texts.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

namespace varnok::text {

class CodePage {
public:
    // `name` is "CP1256" (also "WINDOWS-1256") or "ISO-8859-1" (also "LATIN1"); "UTF-8" or an
    // empty name means that bytes already are UTF-8 and pass through unchanged. Throws
    // std::invalid_argument for any other name.
    explicit CodePage(std::string_view name = "CP1256");

    const std::string& name() const noexcept { return name_; }
    bool passThrough() const noexcept { return passThrough_; }

    // Bytes of the code page to UTF-8. Never fails: a byte the code page leaves undefined
    // becomes U+FFFD.
    std::string decode(std::string_view bytes) const;

    // UTF-8 to bytes of the code page. Throws ConversionError for a character the code page
    // cannot hold or for malformed UTF-8, so nothing is ever stored as "?".
    std::string encode(std::string_view utf8) const;

    // As encode, but a character the code page cannot hold becomes "?", and the first such
    // character is given in `unheld` (left empty when there is none). Malformed UTF-8 still throws.
    std::string encodeMarking(std::string_view utf8, std::string& unheld) const;

private:
    std::string name_;
    bool passThrough_ = false;
    std::array<std::string, 256> toUtf8_{};
    std::unordered_map<char32_t, unsigned char> fromUnicode_;
};

// Whether bytes are valid UTF-8 with at least one character beyond ASCII: text written as
// UTF-8, since a code page's letters beyond ASCII (Arabic in CP1256 among them) practically
// never line up into valid UTF-8 sequences.
bool isUtf8BeyondAscii(std::string_view bytes);

// Number of characters (code points) of a UTF-8 text, and its first `count` characters.
std::size_t utf8Length(std::string_view utf8);
std::string utf8Prefix(std::string_view utf8, std::size_t count);

}  // namespace varnok::text
