// The window's operator channel: each message is logged once and queued, and the skin shows it
// when it can. A message box opened from inside a cycle would hold every later file until
// someone clicked OK; queued, the next file is read while the message waits.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "core/operator_channel.hpp"

namespace varnok::window {

struct Message {
    core::OperatorChannel::Kind kind = core::OperatorChannel::Kind::Message;
    std::string caption;  // the box's title
    std::string text;
};

class MessageQueue final : public core::OperatorChannel {
public:
    void message(std::string_view text) override;
    void error(std::string_view text) override;
    void systemError(std::string_view caption, std::string_view text) override;
    // A message whose text is in the log already (a read's failure, which the cycle logged).
    void showOnly(Message m);

    std::optional<Message> next();
    bool empty() const noexcept { return waiting_.empty(); }
    // Told whenever a message is queued.
    std::function<void()> onQueued;

private:
    void push(Message m);
    std::deque<Message> waiting_;
};

}  // namespace varnok::window
