// Log lines for the operator's messages.
#include "app/log_channel.hpp"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace varnok::app {

void LogChannel::message(std::string_view text) { spdlog::info("{}", text); }
void LogChannel::error(std::string_view text) { spdlog::error("{}", text); }
void LogChannel::systemError(std::string_view caption, std::string_view text) {
    spdlog::error("{}: {}", caption, text);
}

void setUpLogging() {
    auto logger = spdlog::stderr_logger_mt("varnok");
    logger->set_pattern("%Y-%m-%d %H:%M:%S %-5l %v");
    spdlog::set_default_logger(logger);
}

}  // namespace varnok::app
