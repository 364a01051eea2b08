// ReportEventW with the program's own message table: event 1000 is "%1", the line itself.
#include "platform/windows/event_log.hpp"

#include "platform/windows/wide.hpp"

namespace varnok::platform::windows {
namespace {

constexpr DWORD kLogLineEvent = 1000;  // VARNOK_LOG_LINE in packaging/windows/messages.mc

WORD typeOf(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::err:
        case spdlog::level::critical:
            return EVENTLOG_ERROR_TYPE;
        case spdlog::level::warn:
            return EVENTLOG_WARNING_TYPE;
        default:
            return EVENTLOG_INFORMATION_TYPE;
    }
}

}  // namespace

EventLogSink::EventLogSink(std::string source, std::function<void(const Event&)> report)
    : source_(std::move(source)), report_(std::move(report)) {}

EventLogSink::~EventLogSink() {
    if (log_ != nullptr) ::DeregisterEventSource(log_);
}

void EventLogSink::sink_it_(const spdlog::details::log_msg& msg) {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    std::string_view line(formatted.data(), formatted.size());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    const Event event{typeOf(msg.level), widen(line)};
    if (report_) {
        report_(event);
    } else {
        reportToLog(event);
    }
}

void EventLogSink::reportToLog(const Event& event) {
    if (log_ == nullptr) log_ = ::RegisterEventSourceW(nullptr, widen(source_).c_str());
    // Without the Event Log the line is still in the log file and on standard error.
    if (log_ == nullptr) return;
    const wchar_t* strings[] = {event.text.c_str()};
    ::ReportEventW(log_, event.type, 0, kLogLineEvent, nullptr, 1, 0, strings, nullptr);
}

}  // namespace varnok::platform::windows
