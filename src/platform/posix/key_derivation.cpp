// PBKDF2 and random bytes through OpenSSL's libcrypto.
#include "platform/key_derivation.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace varnok::platform {

// Fills a buffer of exactly `length` bytes with PBKDF2-HMAC-SHA256 of the secret and salt. Any
// OpenSSL result other than 1 becomes a runtime_error, so a caller never receives a key that was
// not derived.
std::vector<unsigned char> pbkdf2Sha256(std::string_view secret, const std::vector<unsigned char>& salt,
                                        unsigned iterations, std::size_t length) {
    std::vector<unsigned char> key(length);
    if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), salt.data(), static_cast<int>(salt.size()),
                          static_cast<int>(iterations), EVP_sha256(), static_cast<int>(key.size()), key.data()) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return key;
}

// The bytes come from OpenSSL's generator. A failure throws instead of returning the zero-filled
// buffer.
std::vector<unsigned char> randomBytes(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) throw std::runtime_error("no random bytes");
    return bytes;
}

}  // namespace varnok::platform
