// Paths are UTF-8 texts inside the program. A std::filesystem::path made from a plain
// std::string is read in the system's local code page on Windows, so an Arabic folder name
// would turn into question marks there: every path made from a text, and every text made from
// a path, goes through these two.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace varnok::platform {

inline std::filesystem::path pathOf(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string textOf(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

// The path's last part (a file's name), as a text.
inline std::string nameOf(std::string_view utf8) { return textOf(pathOf(utf8).filename()); }

}  // namespace varnok::platform
