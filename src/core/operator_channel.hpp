// How the program tells its operator something: a dialog in the window, a log line in the
// daemon. Readers and posting only ever talk to this interface.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnok::core {

class OperatorChannel {
public:
    enum class Kind { Message, Error, SystemError };

    virtual ~OperatorChannel() = default;
    // A plain message box.
    virtual void message(std::string_view text) = 0;
    // An error dialog with one OK button.
    virtual void error(std::string_view text) = 0;
    // A system message box with its own caption (start-up refusals).
    virtual void systemError(std::string_view caption, std::string_view text) = 0;
};

// Keeps every message, for tests and for tools that print them afterwards.
class RecordingChannel final : public OperatorChannel {
public:
    struct Entry {
        Kind kind;
        std::string caption;
        std::string text;
    };
    void message(std::string_view text) override { entries.push_back({Kind::Message, "", std::string(text)}); }
    void error(std::string_view text) override { entries.push_back({Kind::Error, "", std::string(text)}); }
    void systemError(std::string_view caption, std::string_view text) override {
        entries.push_back({Kind::SystemError, std::string(caption), std::string(text)});
    }
    std::vector<Entry> entries;
};

}  // namespace varnok::core
