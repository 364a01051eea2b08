// The error every text-to-value conversion raises, quoting the text that failed.
#pragma once

#include <stdexcept>
#include <string>

namespace varnok::text {

class ConversionError : public std::runtime_error {
public:
    ConversionError(std::string message, std::string offendingText)
        : std::runtime_error(std::move(message)), text_(std::move(offendingText)) {}

    // The text as it was handed to the conversion.
    const std::string& offendingText() const noexcept { return text_; }

private:
    std::string text_;
};

}  // namespace varnok::text
