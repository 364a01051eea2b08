// The error every text-to-value conversion raises, quoting the text that failed.
#pragma once

#include <stdexcept>
#include <string>

#include "text/ascii.hpp"

namespace varnok::text {

class ConversionError : public std::runtime_error {
public:
    // The message quotes the text with its control characters escaped: what() ends at a NUL,
    // and a record or a log line built from it would end there too.
    ConversionError(const std::string& message, std::string offendingText)
        : std::runtime_error(escapeControls(message)), text_(std::move(offendingText)) {}

    // The text as it was handed to the conversion.
    const std::string& offendingText() const noexcept { return text_; }

private:
    std::string text_;
};

}  // namespace varnok::text
