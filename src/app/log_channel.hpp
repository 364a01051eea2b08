// The operator channel of the daemon and the command-line verbs: one log line per message,
// never a dialog that would wait for somebody.
#pragma once

#include <string>

#include "core/operator_channel.hpp"

namespace varnok::app {

class LogChannel final : public core::OperatorChannel {
public:
    void message(std::string_view text) override;
    void error(std::string_view text) override;
    void systemError(std::string_view caption, std::string_view text) override;
};

// One-line logging to stderr: "2026-12-12 10:00:03 info  text", or "<6>text" when stderr
// is the journal (JOURNAL_STREAM), which keeps its own time stamps and reads the priority.
void setUpLogging();
// A service's lines go to the system's log as well (the Event Log on Windows), and to a log file
// named for `program` (Windows).
void addServiceLogSinks(const std::string& program = "varnok-reader");

}  // namespace varnok::app
