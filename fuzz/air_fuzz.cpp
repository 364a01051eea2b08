// Any bytes as an AIR file: the reader must give a kind or an error, never crash or hang.
#include <cstddef>
#include <cstdint>

#include "app/ticket_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const varnok::text::CodePage codePage("CP1256");
    const varnok::air::AirFile file(std::string(reinterpret_cast<const char*>(data), size), codePage);
    const auto out = varnok::app::parseFileJson(file, "fuzz", varnok::text::Date{2026, 12, 12});
    // The JSON must be valid UTF-8 whatever the bytes were.
    (void)out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
    return 0;
}
