// The operator unlock code, kept in reader.conf only as a salted PBKDF2 hash.
#pragma once

#include <string>
#include <string_view>

namespace varnok::app {

inline constexpr const char* kUnlockCodePrefix = "pbkdf2-sha256$";

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" for the code, with a fresh random salt.
std::string hashUnlockCode(std::string_view code, unsigned iterations = 210000);
// True when `code` matches the stored hash; false for an empty or malformed hash, so that
// without a configured code the operator controls stay locked.
bool unlockCodeMatches(std::string_view code, std::string_view stored);
// True when `stored` has the form hashUnlockCode writes.
bool wellFormedUnlockHash(std::string_view stored);

}  // namespace varnok::app
