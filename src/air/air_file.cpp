// Loading an AIR file and the cutting rules.
#include "air/air_file.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/files.hpp"
#include "text/ascii.hpp"
#include "text/numbers.hpp"

namespace varnok::air {
namespace {

char upper(char c) { return text::asciiUpper(c); }

bool containsIgnoreCase(std::string_view s, std::string_view what) {
    for (std::size_t i = 0; i + what.size() <= s.size(); ++i) {
        if (text::asciiEqualIgnoringCase(s.substr(i, what.size()), what)) return true;
    }
    return false;
}

}  // namespace

// A reservation office may write its records in UTF-8, with or without a byte-order mark. The
// layout counts characters, and the books hold their code page's: such a record is turned into
// the code page's bytes before anything is cut, one character to one column.
std::string AirFile::inCodePage(std::string bytes) {
    static constexpr std::string_view kMark = "\xEF\xBB\xBF";
    const bool marked = std::string_view(bytes).starts_with(kMark);
    if (marked) bytes.erase(0, kMark.size());
    if (codePage_->passThrough() || text::isAscii(bytes)) return bytes;
    // Not plain ASCII from here on: a record that is no UTF-8 is in the code page already.
    if (!text::isUtf8BeyondAscii(bytes)) {
        if (marked) textProblem_ = "the record is marked as UTF-8 but is not valid UTF-8";
        return bytes;
    }
    std::string out;
    out.reserve(bytes.size());
    std::size_t lineNumber = 1;
    for (std::size_t start = 0; start < bytes.size(); ++lineNumber) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        std::string unheld;
        out += codePage_->encodeMarking(std::string_view(bytes).substr(start, end - start), unheld);
        if (!unheld.empty() && textProblem_.empty()) {
            textProblem_ = "line " + std::to_string(lineNumber) + ": the record is written in UTF-8 and holds '" +
                           unheld + "', which the books' code page " + codePage_->name() + " cannot hold";
        }
        if (end < bytes.size()) out += '\n';
        start = end + 1;
    }
    return out;
}

AirFile::AirFile(std::string bytes, const text::CodePage& codePage) : codePage_(&codePage) {
    bytes = inCodePage(std::move(bytes));
    // Rebuild the text with "\n" after every line, and point the line views into it.
    whole_.reserve(bytes.size() + 1);
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    // The next line feed is found once and kept until the lines pass it, so a file of carriage
    // returns alone is still scanned once.
    std::size_t lineFeed = 0;
    bool lineFeedFound = false;
    std::size_t i = 0;
    while (i < size) {
        if (!lineFeedFound || lineFeed < i) {
            const void* lf = std::memchr(data + i, '\n', size - i);
            lineFeed = lf == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(lf) - data);
            lineFeedFound = true;
        }
        const void* cr = std::memchr(data + i, '\r', lineFeed - i);
        const std::size_t stop =
            cr == nullptr ? lineFeed : static_cast<std::size_t>(static_cast<const char*>(cr) - data);
        spans.emplace_back(whole_.size(), stop - i);
        whole_.append(bytes, i, stop - i);
        whole_ += '\n';
        if (stop == bytes.size()) break;
        i = stop + ((bytes[stop] == '\r' && stop + 1 < bytes.size() && bytes[stop + 1] == '\n') ? 2 : 1);
    }
    lines_.reserve(spans.size());
    for (const auto& [offset, length] : spans) lines_.emplace_back(whole_.data() + offset, length);
}

AirFile AirFile::load(const std::string& path, const text::CodePage& codePage, std::uintmax_t maxBytes,
                      std::string* bytes) {
    try {
        std::string read = platform::readWholeFile(path, maxBytes);
        if (bytes != nullptr) *bytes = read;
        return AirFile(std::move(read), codePage);
    } catch (const platform::FileFault& fault) {
        switch (fault.kind()) {
            case platform::FileFaultKind::NotPlain:
                throw FileError(fault.what(), false);
            case platform::FileFaultKind::TooLarge:
                throw FileError(std::string(fault.what()) + ", more than the " + std::to_string(maxBytes / 1024) +
                                    " KB an AIR record may have (max_file_kb): not read",
                                false);
            case platform::FileFaultKind::Missing:
            case platform::FileFaultKind::Denied:
            case platform::FileFaultKind::Busy:
            case platform::FileFaultKind::Other:
                break;
        }
        // Permissions, a writer still holding the file, an I/O error, a file that went away
        // between the look and the read (moved by someone, or a share that dropped): a passing
        // fault of the file system, never the record's.
        throw FileError(fault.what(), true);
    }
}

std::string AirFile::cut(std::size_t n, std::size_t a, std::size_t b) const {
    return codePage_->decode(cutView(line(n), a, b));
}

std::string_view AirFile::view(const layout::Field& f, std::size_t n) const {
    return cutView(line(f.lineOf(n)), f.from, f.to);
}

std::size_t findFrom(std::string_view line, std::string_view needle, std::size_t from) noexcept {
    if (from == 0) from = 1;
    if (from > line.size()) return 0;
    const auto p = line.find(needle, from - 1);
    return p == std::string_view::npos ? 0 : p + 1;
}

std::string_view fieldUpTo(std::string_view line, std::size_t start, std::string_view separator,
                           std::size_t searchFrom) noexcept {
    const std::size_t end = findFrom(line, separator, searchFrom);
    if (end == 0) return {};
    return cutView(line, start, end - 1);
}

std::string amountBeforeTaxCode(std::string_view taxLine, std::string_view code) {
    const auto p = taxLine.find(code);
    if (p == std::string_view::npos) return "0.000";
    const std::size_t start = p >= 9 ? p - 9 : 0;
    return std::string(taxLine.substr(start, p - start));
}

std::string removeAllIgnoreCase(std::string_view s, std::string_view what) {
    if (what.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        bool match = i + what.size() <= s.size();
        for (std::size_t k = 0; match && k < what.size(); ++k) match = upper(s[i + k]) == upper(what[k]);
        if (match) {
            i += what.size();
        } else {
            out += s[i++];
        }
    }
    return out;
}

std::string stripCommissionMarks(std::string line) {
    for (const std::string_view mark : {"*M*", "*C*", "*F*", ";P", "P", ";P1", "FM"}) {
        // Most marks are not there: a pass that finds none leaves the text as it is.
        if (containsIgnoreCase(line, mark)) line = removeAllIgnoreCase(line, mark);
        const std::string_view kept = text::trim(line);
        if (kept.size() != line.size()) line = std::string(kept);
    }
    return line;
}

std::string Convert_Month_To_Digit(std::string_view month) {
    static constexpr std::string_view kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int m = 0; m < 12; ++m) {
        if (month == kMonths[m]) {
            const int n = m + 1;
            return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
        }
    }
    return "";
}

}  // namespace varnok::air
