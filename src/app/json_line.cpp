// The lean JSON writer.
#include "app/json_line.hpp"

#include <charconv>
#include <cstdio>

#include "text/ascii.hpp"

namespace varnok::app {

// A value that follows a key takes no comma. Otherwise every item after the first at the current
// level gets one. At the top level, where the stack is empty, nothing is added.
void JsonLine::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!firstInLevel_.empty()) {
        if (!firstInLevel_.back()) out_ += ',';
        firstInLevel_.back() = false;
    }
}

JsonLine& JsonLine::beginObject() {
    separate();
    out_ += '{';
    firstInLevel_.push_back(true);
    return *this;
}

JsonLine& JsonLine::endObject() {
    // Each end must pair with an earlier begin, since it pops that begin's level.
    out_ += '}';
    firstInLevel_.pop_back();
    return *this;
}

JsonLine& JsonLine::beginArray() {
    separate();
    out_ += '[';
    firstInLevel_.push_back(true);
    return *this;
}

JsonLine& JsonLine::endArray() {
    out_ += ']';
    firstInLevel_.pop_back();
    return *this;
}

JsonLine& JsonLine::key(std::string_view name) {
    // Keys are this program's own names, which never need escaping: they go over as they are.
    separate();
    out_ += '"';
    out_ += name;
    out_ += "\":";
    // Makes the next value skip the comma step, so {"a":1} gets no comma after the colon.
    afterKey_ = true;
    return *this;
}

JsonLine& JsonLine::value(std::string_view text) {
    separate();
    out_.reserve(out_.size() + text.size() + 2);
    out_ += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        // Plain characters go over in one piece; only the few that need care stop the scan.
        std::size_t run = i;
        while (run < text.size()) {
            const auto u = static_cast<unsigned char>(text[run]);
            // The run stops at control characters, any byte of 0x80 or above, the quote and the
            // backslash.
            if (u < 0x20 || u >= 0x80 || u == '"' || u == '\\') break;
            ++run;
        }
        out_.append(text, i, run - i);
        i = run;
        if (i == text.size()) break;
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            const std::size_t n = text::utf8CharacterLength(text.substr(i));
            // A length of 0 means the bytes do not start a valid UTF-8 character. That one byte
            // becomes U+FFFD, written as its three UTF-8 bytes, and the scan resumes at the next
            // byte.
            if (n == 0) {
                out_ += "\xEF\xBF\xBD";
                ++i;
            } else {
                out_.append(text, i, n);
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\r':
                out_ += "\\r";
                break;
            case '\t':
                out_ += "\\t";
                break;
            default: {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", u);
                out_ += buf;
            }
        }
        ++i;
    }
    out_ += '"';
    return *this;
}

JsonLine& JsonLine::value(long long number) {
    separate();
    out_ += std::to_string(number);
    return *this;
}

JsonLine& JsonLine::value(double number) {
    separate();
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, number);
    // If to_chars fails, the text is empty.
    std::string_view text(buf, ec == std::errc() ? static_cast<std::size_t>(end - buf) : 0);
    out_ += text;
    // Written as a number with a fraction, as the JSON library writes a double.
    if (text.find_first_of(".eE") == std::string_view::npos && text.find_first_of("ni") == std::string_view::npos) {
        out_ += ".0";
    }
    return *this;
}

JsonLine& JsonLine::null() {
    separate();
    out_ += "null";
    return *this;
}

// The text is inserted unchecked and unescaped, so the caller must supply one complete JSON value.
JsonLine& JsonLine::raw(std::string_view json) {
    separate();
    out_ += json;
    return *this;
}

}  // namespace varnok::app
