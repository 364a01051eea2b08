// The test fixtures' AIR records, as the reader gets them: bytes, line ends and all.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace varnok::testsupport {

inline std::string fixtureText(const std::string& name) {
    std::ifstream in(std::filesystem::path(VARNOK_FIXTURES_DIR) / "air" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace varnok::testsupport
