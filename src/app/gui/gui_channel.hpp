// The operator channel of the window: modal message boxes.
#pragma once

#include "core/operator_channel.hpp"

namespace varnok::gui {

class GuiChannel final : public core::OperatorChannel {
public:
    void message(std::string_view text) override;
    void error(std::string_view text) override;
    void systemError(std::string_view caption, std::string_view text) override;
};

}  // namespace varnok::gui
