// The error every text-to-value conversion raises, quoting the text that failed.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "text/ascii.hpp"

namespace varnok::text {

class ConversionError : public std::runtime_error {
public:
    // The message quotes the text with its control characters escaped: what() ends at a NUL,
    // and a record or a log line built from it would end there too.
    ConversionError(const std::string& message, std::string offendingText)
        : std::runtime_error(printable(message)),
          text_(std::move(offendingText)),
          detail_(std::runtime_error::what()) {}

    // The same, naming the field whose text failed: what() reads "'12.5x' is not a valid
    // amount (AirFare)"; the parts stay apart for whoever builds a record from them.
    ConversionError(const std::string& detail, std::string offendingText, std::string field)
        : std::runtime_error(printable(detail + " (" + field + ")")),
          text_(std::move(offendingText)),
          detail_(printable(detail)),
          field_(std::move(field)) {}

    // The same error placed where its text was found ("line 12, columns 7-15"): what() begins
    // with the place; detail() and field() stay as they were, for the short forms.
    // With the place as numbers too (line, first and last column), for whoever keeps them apart.
    ConversionError at(const std::string& where, std::size_t line = 0, std::size_t from = 0, std::size_t to = 0) const {
        ConversionError placed(*this);
        placed.placed_ = std::runtime_error(printable(where + ": " + what()));
        placed.where_ = where;
        placed.line_ = line;
        placed.from_ = from;
        placed.to_ = to;
        return placed;
    }
    std::size_t line() const noexcept { return line_; }
    std::size_t fromColumn() const noexcept { return from_; }
    std::size_t toColumn() const noexcept { return to_; }
    const char* what() const noexcept override { return where_.empty() ? std::runtime_error::what() : placed_.what(); }
    // Where the text was found, or empty.
    const std::string& where() const noexcept { return where_; }

    // The text as it was handed to the conversion.
    const std::string& offendingText() const noexcept { return text_; }
    // What went wrong, without the field; and the field, empty when none was named.
    const std::string& detail() const noexcept { return detail_; }
    const std::string& field() const noexcept { return field_; }

private:
    std::runtime_error placed_{""};
    std::string where_;
    std::size_t line_ = 0, from_ = 0, to_ = 0;
    std::string text_;
    std::string detail_;
    std::string field_;
};

}  // namespace varnok::text
