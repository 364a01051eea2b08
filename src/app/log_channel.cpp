// Log lines for the operator's messages, plain on a terminal and with priorities for journald.
#include "app/log_channel.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <mutex>

#include "platform/console.hpp"
#include "platform/process.hpp"
#include "platform/service.hpp"

namespace varnok::app {
namespace {

// "<3>" and the like: journald reads a line's priority from this prefix (syslog levels).
class PriorityFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        char digit = '6';
        switch (msg.level) {
            case spdlog::level::trace:
            case spdlog::level::debug:
                digit = '7';
                break;
            case spdlog::level::info:
                digit = '6';
                break;
            case spdlog::level::warn:
                digit = '4';
                break;
            case spdlog::level::err:
                digit = '3';
                break;
            case spdlog::level::critical:
                digit = '2';
                break;
            default:
                break;
        }
        dest.push_back(digit);
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<PriorityFlag>(); }
};

// Standard error through the platform's console writer: a Windows console shows the Arabic of a
// company name or a folder as it is, a pipe or a file gets the UTF-8.
class StandardErrorSink final : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t formatted;
        formatter_->format(msg, formatted);
        platform::writeText(platform::Stream::Error, std::string_view(formatted.data(), formatted.size()));
    }
    void flush_() override {}
};

}  // namespace

void LogChannel::message(std::string_view text) { spdlog::info("{}", text); }
void LogChannel::error(std::string_view text) { spdlog::error("{}", text); }
void LogChannel::systemError(std::string_view caption, std::string_view text) {
    spdlog::error("{}: {}", caption, text);
}

void setUpLogging() {
    auto logger = spdlog::get("varnok");
    if (!logger) {
        logger = std::make_shared<spdlog::logger>("varnok", std::make_shared<StandardErrorSink>());
        spdlog::register_logger(logger);
    }
    if (platform::stderrIsTheJournal()) {
        // The journal stamps each line itself; a second time stamp would only double it.
        auto formatter = std::make_unique<spdlog::pattern_formatter>();
        formatter->add_flag<PriorityFlag>('*').set_pattern("<%*>%v");
        logger->set_formatter(std::move(formatter));
    } else {
        logger->set_pattern("%Y-%m-%d %H:%M:%S %-5l %v");
    }
    spdlog::set_default_logger(logger);
}

void addServiceLogSinks(const std::string& program) {
    auto logger = spdlog::default_logger();
    for (auto& sink : platform::serviceLogSinks(program)) logger->sinks().push_back(std::move(sink));
    // Each line reaches the file as it is written: a service may be ended without a goodbye.
    logger->flush_on(spdlog::level::info);
}

}  // namespace varnok::app
