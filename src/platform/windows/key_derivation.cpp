// PBKDF2 and random bytes through Windows CNG (bcrypt).
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <stdexcept>
#include <string>

#include "platform/key_derivation.hpp"

namespace varnok::platform {
namespace {

// NTSTATUS success and informational codes are non-negative, while warnings and errors have the
// high bit set and so compare below zero.
bool succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace

std::vector<unsigned char> pbkdf2Sha256(std::string_view secret, const std::vector<unsigned char>& salt,
                                        unsigned iterations, std::size_t length) {
    BCRYPT_ALG_HANDLE hmac = nullptr;
    // PBKDF2 in CNG takes a provider opened with the HMAC flag; it is opened for each call and
    // closed before the status is checked, so a failed derivation does not keep it open.
    if (!succeeded(
            ::BCryptOpenAlgorithmProvider(&hmac, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
        throw std::runtime_error("PBKDF2 failed: no HMAC-SHA256 provider");
    }
    std::vector<unsigned char> key(length);
    std::string password(secret);  // the API takes a writable pointer it does not write through
    // The API takes a non-const salt pointer, which a const vector cannot give, hence the copy.
    std::vector<unsigned char> saltCopy(salt);
    const NTSTATUS status = ::BCryptDeriveKeyPBKDF2(
        hmac, reinterpret_cast<PUCHAR>(password.data()), static_cast<ULONG>(password.size()), saltCopy.data(),
        static_cast<ULONG>(saltCopy.size()), iterations, key.data(), static_cast<ULONG>(key.size()), 0);
    ::BCryptCloseAlgorithmProvider(hmac, 0);
    ::SecureZeroMemory(password.data(), password.size());
    // The password copy is already zeroed here, so it is wiped whether the derivation succeeded or
    // threw.
    if (!succeeded(status)) throw std::runtime_error("PBKDF2 failed");
    return key;
}

std::vector<unsigned char> randomBytes(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    // A null algorithm handle together with BCRYPT_USE_SYSTEM_PREFERRED_RNG draws from the
    // system's default generator, with no provider to open or close.
    if (!succeeded(::BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                     BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        throw std::runtime_error("no random bytes");
    }
    return bytes;
}

}  // namespace varnok::platform
