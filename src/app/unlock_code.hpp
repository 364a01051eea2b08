// The operator unlock code, kept in reader.conf only as a salted PBKDF2 hash.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace varnok::app {

inline constexpr const char* kUnlockCodePrefix = "pbkdf2-sha256$";

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" for the code, with a fresh random salt.
std::string hashUnlockCode(std::string_view code, unsigned iterations = 210000);
// Fewer iterations make a stolen hash too quick to try every short code against: such a line is
// refused, and hash-code writes another.
inline constexpr unsigned kLeastIterations = 100000;
// The iteration count of a hash line, or 0 when it is no such line.
unsigned unlockHashIterations(std::string_view stored);
// True when `code` matches the stored hash; false for an empty or malformed hash, so that
// without a configured code the operator controls stay locked.
bool unlockCodeMatches(std::string_view code, std::string_view stored);
// True when `stored` has the form hashUnlockCode writes.
bool wellFormedUnlockHash(std::string_view stored);

// Codes typed into the mode box: a few wrong ones are let be, after that each further try waits
// longer (30 s, doubling, at most 15 minutes) and is not even looked at before then, so that the
// code cannot be guessed at a keyboard left alone. Every wrong try is logged.
class UnlockAttempts {
public:
    using Clock = std::chrono::steady_clock;
    enum class Verdict { Unlocked, Wrong, Waiting };
    static constexpr int kFreeTries = 3;

    Verdict tryCode(std::string_view code, std::string_view stored, Clock::time_point now = Clock::now());
    // How long until the next try is looked at; zero when it would be now.
    std::chrono::seconds waitLeft(Clock::time_point now = Clock::now()) const;

private:
    int wrong_ = 0;
    Clock::time_point nextTry_{};
};

}  // namespace varnok::app
