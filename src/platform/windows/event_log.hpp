// The service's log lines in the Windows Event Log, as UTF-16 texts (ReportEventW): Arabic
// company names and folders read in Event Viewer as they were written.
#pragma once

#include <spdlog/sinks/base_sink.h>
#include <windows.h>

#include <functional>
#include <mutex>
#include <string>

namespace varnok::platform::windows {

// The event of a log line: its type and its one text.
struct Event {
    WORD type = EVENTLOG_INFORMATION_TYPE;
    std::wstring text;
};

class EventLogSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Writes each event through `report`, or to the source's log when none is given.
    explicit EventLogSink(std::string source, std::function<void(const Event&)> report = nullptr);
    ~EventLogSink() override;
    EventLogSink(const EventLogSink&) = delete;
    EventLogSink& operator=(const EventLogSink&) = delete;

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override {}

private:
    void reportToLog(const Event& event);

    std::string source_;
    std::function<void(const Event&)> report_;
    HANDLE log_ = nullptr;
};

}  // namespace varnok::platform::windows
