// A lean JSON writer for the parse command: one object written straight into a string, with
// no tree in between, so that thousands of files go by at the speed of cutting them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnok::app {

class JsonLine {
public:
    JsonLine() { out_.reserve(4096); }  // a parsed record's line is a few kilobytes
    JsonLine& beginObject();
    JsonLine& endObject();
    JsonLine& beginArray();
    JsonLine& endArray();
    // One of this program's own names (never one from a record: it is written unescaped).
    JsonLine& key(std::string_view name);
    // Text as a JSON string; bytes that are no UTF-8 become U+FFFD.
    JsonLine& value(std::string_view text);
    JsonLine& value(const char* text) { return value(std::string_view(text)); }
    JsonLine& value(const std::string& text) { return value(std::string_view(text)); }
    JsonLine& value(double number);
    JsonLine& value(long long number);
    JsonLine& null();
    // A JSON text written elsewhere, placed as the next value.
    JsonLine& raw(std::string_view json);

    const std::string& text() const noexcept { return out_; }

private:
    void separate();
    std::string out_;
    std::vector<unsigned char> firstInLevel_;  // not vector<bool>: it is touched at every value
    bool afterKey_ = false;
};

}  // namespace varnok::app
