// One AIR file as the readers see it: its lines (CR, LF or CRLF), the fixed lines by number
// and the whole text, addressed by 1-based byte positions. Texts are decoded from the file's
// code page only when a cut is taken, so positions never depend on the encoding.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "air/layout.hpp"
#include "text/codepage.hpp"

namespace varnok::air {

// A ticketing record is a few kilobytes; a file far larger is no record and is not read whole.
inline constexpr std::uintmax_t kDefaultMaxFileBytes = std::uintmax_t{1024} * 1024;

// A file that could not be read. `retryLater` tells a passing fault (no permission yet, an
// I/O error) from one the same name will keep (removed, a folder or a pipe by that name).
class FileError : public std::runtime_error {
public:
    FileError(const std::string& message, bool retryLater) : std::runtime_error(message), retry_(retryLater) {}
    bool retryLater() const noexcept { return retry_; }

private:
    bool retry_;
};

class AirFile {
public:
    AirFile(std::string bytes, const text::CodePage& codePage);
    // Reads the whole file (`path` in UTF-8); throws FileError when it cannot be read, is no
    // plain file (a symbolic link is not followed) or is larger than `maxBytes`. A pipe or
    // device by that name is never waited on.
    // With `bytes`, the file's own bytes are kept there too (the import list keeps the record).
    static AirFile load(const std::string& path, const text::CodePage& codePage,
                        std::uintmax_t maxBytes = kDefaultMaxFileBytes, std::string* bytes = nullptr);

    std::size_t lineCount() const noexcept { return lines_.size(); }
    // Line n (1-based) as bytes; empty for a line the file does not have. Inline: the checks
    // ask for lines by number thousands of times a second.
    std::string_view line(std::size_t n) const noexcept {
        return n == 0 || n > lines_.size() ? std::string_view{} : lines_[n - 1];
    }
    // The whole text: every line followed by a line break.
    const std::string& whole() const noexcept { return whole_; }
    // Positions a to b of line n, decoded; what lies beyond the end is left out.
    std::string cut(std::size_t n, std::size_t a, std::size_t b) const;
    // A field of the layout, on line n when it is one found by scanning.
    std::string cut(const layout::Field& f, std::size_t n = 0) const { return cut(f.lineOf(n), f.from, f.to); }
    std::string_view view(const layout::Field& f, std::size_t n = 0) const;
    std::string decode(std::string_view bytes) const { return codePage_->decode(bytes); }
    bool hasTag(std::size_t n, std::string_view tag) const noexcept { return line(n).starts_with(tag); }
    // Why the record's text cannot be taken as it stands (written in UTF-8 with a character the
    // code page cannot hold, or marked as UTF-8 and not); empty when it can.
    const std::string& textProblem() const noexcept { return textProblem_; }

private:
    std::string inCodePage(std::string bytes);

    std::string textProblem_;
    std::string whole_;
    std::vector<std::string_view> lines_;
    const text::CodePage* codePage_;
};

// Cutting rules shared by every reader; positions are 1-based, as in the file layouts.
inline std::string_view cutView(std::string_view line, std::size_t a, std::size_t b) noexcept {
    if (a == 0) a = 1;
    if (b < a || a > line.size()) return {};
    if (b > line.size()) b = line.size();
    return line.substr(a - 1, b - a + 1);
}
// A field's columns of a line already in hand.
inline std::string_view cutView(std::string_view line, const layout::Field& f) noexcept {
    return cutView(line, f.from, f.to);
}
// Position (1-based) of the first `needle` at or after position `from`, or 0.
std::size_t findFrom(std::string_view line, std::string_view needle, std::size_t from) noexcept;
// From `start` up to the first `separator` at or after `searchFrom`; empty without one.
std::string_view fieldUpTo(std::string_view line, std::size_t start, std::string_view separator,
                           std::size_t searchFrom) noexcept;
// The nine characters before the first `code` ("YR "), blanks kept, or "0.000".
std::string amountBeforeTaxCode(std::string_view taxLine, std::string_view code);
// Every occurrence of `what` removed, without regard to ASCII letter case.
std::string removeAllIgnoreCase(std::string_view s, std::string_view what);
// A commission line with its marks "*M*", "*C*", "*F*", ";P", "P", ";P1" and "FM" taken out, in
// that order, trimmed after each.
std::string stripCommissionMarks(std::string line);
// "JAN" .. "DEC" (exact, upper case) to "01" .. "12"; anything else to "".
std::string Convert_Month_To_Digit(std::string_view month);

}  // namespace varnok::air
