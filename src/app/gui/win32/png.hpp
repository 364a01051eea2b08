// A picture as a PNG file, for the window's --screenshot: 8-bit RGB, stored uncompressed (a
// window of 487 x 169 is a few hundred kilobytes), readable by anything that reads PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnok::gui::win32 {

// `rgb` holds width * height pixels, three bytes each, row by row from the top. Returns the
// file's bytes.
std::string pngOf(int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace varnok::gui::win32
