// PNG with "stored" deflate blocks: no compression, so no library; CRC-32 and Adler-32 as the
// format asks.
#include "app/gui/win32/png.hpp"

#include <array>

namespace varnok::gui::win32 {
namespace {

// Runs the table-driven CRC-32 from `from` to the end of `bytes`; the table is built once, on the
// first call. Starting past the front lets chunk() leave out the length field, which the PNG
// checksum does not cover.
std::uint32_t crc32(const std::string& bytes, std::size_t from) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < bytes.size(); ++i) c = table[(c ^ static_cast<std::uint8_t>(bytes[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Writes `v` big-endian, most significant byte first, so 0x00000102 becomes the bytes 00 00 01 02.
void put32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// Lays out a chunk as length, type, data and CRC. `start` is taken after the length is written, so
// the CRC covers only the type and the data.
void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out += type;
    out += data;
    put32(out, crc32(out, start));
}

}  // namespace

// `rgb` must hold `height` rows of width*3 bytes each. A 487 x 169 picture gives 169 rows of 1 +
// 1461 bytes: 247078 raw bytes.
std::string pngOf(int width, int height, const std::vector<std::uint8_t>& rgb) {
    std::string raw;  // each row behind its filter byte (0: none)
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(rgb.data()) + static_cast<std::size_t>(y) * row, row);
    }
    std::string z = "\x78\x01";  // zlib header: deflate, no preset dictionary
    // Adler-32 of the uncompressed bytes: `a` starts at 1 and `b` at 0, both taken modulo 65521.
    std::uint32_t a = 1, b = 0;
    for (const char ch : raw) {
        a = (a + static_cast<std::uint8_t>(ch)) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block holds at most 65535 bytes, so the 247078 bytes go out as three full blocks
    // and a last one of 50473. `at == 0` still writes one final empty block when `raw` is empty.
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + n >= raw.size();
        // The first byte sets BFINAL only on the last block, with block type 00 (stored). LEN
        // follows little-endian, then its one's complement NLEN.
        z += static_cast<char>(last ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        if (last) break;
    }
    // The zlib stream ends with the Adler-32 value big-endian, `b` in the high half.
    put32(z, (b << 16) | a);

    // The fixed eight-byte PNG signature, which every PNG file starts with.
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, filters, no interlace
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", "");
    return out;
}

}  // namespace varnok::gui::win32
