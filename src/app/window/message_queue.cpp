// Logged once, shown later.
#include "app/window/message_queue.hpp"

#include <spdlog/spdlog.h>

#include "app/window/controls.hpp"

namespace varnok::window {

// Logs at info level and queues the text under the window's caption. error and systemError log at
// error level, so each text reaches the log once on its way into the queue.
void MessageQueue::message(std::string_view text) {
    spdlog::info("{}", text);
    push({Kind::Message, kWindowCaption, std::string(text)});
}

void MessageQueue::error(std::string_view text) {
    spdlog::error("{}", text);
    push({Kind::Error, "Error", std::string(text)});
}

void MessageQueue::systemError(std::string_view caption, std::string_view text) {
    spdlog::error("{}: {}", caption, text);
    push({Kind::SystemError, std::string(caption), std::string(text)});
}

// Does not log, so a text the cycle has logged already is not written twice.
void MessageQueue::showOnly(Message m) { push(std::move(m)); }

// The callback runs after the message is in the deque, so whoever it tells can take the message
// with next() at once. When no callback is set, nothing is told.
void MessageQueue::push(Message m) {
    waiting_.push_back(std::move(m));
    if (onQueued) onQueued();
}

std::optional<Message> MessageQueue::next() {
    if (waiting_.empty()) return std::nullopt;
    Message m = std::move(waiting_.front());
    waiting_.pop_front();
    return m;
}

}  // namespace varnok::window
