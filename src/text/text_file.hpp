// A settings file as an editor on either system saves it: UTF-8 with or without a byte-order
// mark, or UTF-16 with its mark (what Windows Notepad calls "Unicode").
#pragma once

#include <string>
#include <string_view>

namespace varnok::text {

// The file's text as UTF-8, without a byte-order mark. Throws ConversionError, naming `file`
// and saying to save it as UTF-8, for UTF-16 that is cut short or not valid.
std::string utf8FromTextFile(std::string_view bytes, const std::string& file);

}  // namespace varnok::text
