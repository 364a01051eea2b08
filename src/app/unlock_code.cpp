// The operator unlock code, kept as a salted PBKDF2-HMAC-SHA256 hash.
#include "app/unlock_code.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <vector>

#include "platform/key_derivation.hpp"
#include "text/ascii.hpp"

namespace varnok::app {
namespace {

// A fresh random salt of this size goes into each new hash, so the same code hashed twice gives
// different stored strings.
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
// PBKDF2 takes its count as an int; far fewer than that already keep an operator waiting
// minutes at every unlock. Ten million is fifty times the count hash-code writes.
constexpr unsigned kMostIterations = 10'000'000;

// Takes two hex digits per byte, upper or lower case; an odd length, or any pair with a non-hex
// character such as "1g", fails the whole string. On failure out may be partly filled.
bool fromHex(std::string_view hex, std::vector<unsigned char>& out) {
    if (hex.size() % 2 != 0) return false;
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [ptr, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (ec != std::errc() || ptr != hex.data() + i + 2) return false;
        out.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

std::vector<unsigned char> derive(std::string_view code, const std::vector<unsigned char>& salt, unsigned iterations) {
    return platform::pbkdf2Sha256(code, salt, iterations, kHashBytes);
}

// Every byte is compared, whatever the first difference: how long a wrong code takes to be
// turned away tells nothing of how close it came.
bool sameBytes(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// The three parts of a stored hash after the prefix, "<iterations>$<salt hex>$<hash hex>".
struct Parsed {
    unsigned iterations = 0;
    std::vector<unsigned char> salt, hash;
};

// Finds the two '$' marks after the prefix, then checks that the count is all digits and inside
// the allowed range. The salt must be at least 8 bytes and the hash exactly kHashBytes: a
// 32-hex-digit salt and a 64-hex-digit hash pass. Any failure returns false.
bool parse(std::string_view stored, Parsed& p) {
    if (!stored.starts_with(kUnlockCodePrefix)) return false;
    stored.remove_prefix(std::string_view(kUnlockCodePrefix).size());
    const auto a = stored.find('$');
    const auto b = a == std::string_view::npos ? a : stored.find('$', a + 1);
    if (b == std::string_view::npos) return false;
    const auto [ptr, ec] = std::from_chars(stored.data(), stored.data() + a, p.iterations);
    if (ec != std::errc() || ptr != stored.data() + a || p.iterations < kLeastIterations ||
        p.iterations > kMostIterations) {
        return false;
    }
    return fromHex(stored.substr(a + 1, b - a - 1), p.salt) && fromHex(stored.substr(b + 1), p.hash) &&
           p.salt.size() >= 8 && p.hash.size() == kHashBytes;
}

}  // namespace

std::string hashUnlockCode(std::string_view code, unsigned iterations) {
    // The iteration count is taken as given here; only parse checks its range, when the string is
    // read back.
    const std::vector<unsigned char> salt = platform::randomBytes(kSaltBytes);
    return std::string(kUnlockCodePrefix) + std::to_string(iterations) + "$" + text::lowerHex(salt) + "$" +
           text::lowerHex(derive(code, salt, iterations));
}

unsigned unlockHashIterations(std::string_view stored) {
    // Reads only the count before the first '$' and does not check the salt or the hash; 0 means
    // the string does not start with a count.
    if (!stored.starts_with(kUnlockCodePrefix)) return 0;
    stored.remove_prefix(std::string_view(kUnlockCodePrefix).size());
    unsigned iterations = 0;
    const auto [ptr, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), iterations);
    return ec == std::errc() && ptr != stored.data() && *ptr == '$' ? iterations : 0;
}

bool wellFormedUnlockHash(std::string_view stored) {
    Parsed p;
    return parse(stored, p);
}

bool unlockCodeMatches(std::string_view code, std::string_view stored) {
    Parsed p;
    if (!parse(stored, p)) return false;
    // The typed code is hashed again with the stored salt and count and compared in full.
    const auto hash = derive(code, p.salt, p.iterations);
    return sameBytes(hash, p.hash);
}

UnlockAttempts::Verdict UnlockAttempts::tryCode(std::string_view code, std::string_view stored, Clock::time_point now) {
    // While held back, the code is not hashed at all, and the count of wrong tries does not grow.
    if (now < nextTry_) {
        spdlog::warn("an operator code was typed while tries are held back after {} wrong ones; it was not looked at",
                     wrong_);
        return Verdict::Waiting;
    }
    if (unlockCodeMatches(code, stored)) {
        // A right code clears the count of wrong tries, but nextTry_ is left as it is.
        wrong_ = 0;
        return Verdict::Unlocked;
    }
    ++wrong_;
    if (wrong_ > kFreeTries) {
        // The wait doubles from 30 s with each wrong try past kFreeTries, up to 5 doublings. The
        // first extra try waits 30 s and the second 60 s; 5 doublings would give 960 s, so the 900
        // s cap takes over.
        const int doublings = std::min(wrong_ - kFreeTries - 1, 5);
        nextTry_ = now + std::min(std::chrono::seconds(30) * (1 << doublings), std::chrono::seconds(15 * 60));
    }
    spdlog::warn("a wrong operator code was typed into the mode box (wrong try {}{})", wrong_,
                 wrong_ > kFreeTries ? ", the next is looked at after " + std::to_string(waitLeft(now).count()) + " s"
                                     : std::string());
    return Verdict::Wrong;
}

std::chrono::seconds UnlockAttempts::waitLeft(Clock::time_point now) const {
    if (now >= nextTry_) return std::chrono::seconds(0);
    // Rounds up, so 0.2 s left is reported as 1 s and never as 0 while tries are still held back.
    return std::chrono::ceil<std::chrono::seconds>(nextTry_ - now);
}

}  // namespace varnok::app
