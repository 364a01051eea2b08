// Key derivation and randomness from the system's own cryptography: OpenSSL's libcrypto on
// Linux, CNG (bcrypt) on Windows. The results are the same bytes on both.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace varnok::platform {

// PBKDF2 with HMAC-SHA256. Throws std::runtime_error when the system's library fails.
std::vector<unsigned char> pbkdf2Sha256(std::string_view secret, const std::vector<unsigned char>& salt,
                                        unsigned iterations, std::size_t length);

// Bytes from the system's random source. Throws std::runtime_error when it fails.
std::vector<unsigned char> randomBytes(std::size_t count);

}  // namespace varnok::platform
