// Log lines for the operator's messages, plain on a terminal and with priorities for journald.
#include "app/log_channel.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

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

}  // namespace

void LogChannel::message(std::string_view text) { spdlog::info("{}", text); }
void LogChannel::error(std::string_view text) { spdlog::error("{}", text); }
void LogChannel::systemError(std::string_view caption, std::string_view text) {
    spdlog::error("{}: {}", caption, text);
}

void setUpLogging() {
    auto logger = spdlog::get("varnok");
    if (!logger) logger = spdlog::stderr_logger_mt("varnok");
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

void addServiceLogSinks() {
    auto logger = spdlog::default_logger();
    for (auto& sink : platform::serviceLogSinks()) logger->sinks().push_back(std::move(sink));
    // Each line reaches the file as it is written: a service may be ended without a goodbye.
    logger->flush_on(spdlog::level::info);
}

}  // namespace varnok::app
