// Cryptography: SHA-256, secure random bytes and AES-256-GCM sealing.
//
// Everything Orvanta stores about the user (the login password, the enrolled
// faces) is sealed with AES-256-GCM under a 256-bit key. A sealed blob is the
// combined form of a GCM box, with no header and no associated data:
//
//   offset 0        12 bytes   nonce, random and new for every seal
//   offset 12       n bytes    ciphertext, as long as the plaintext (n may be 0)
//   offset 12 + n   16 bytes   authentication tag
//
// so a blob is always at least 28 bytes long. The device code is a SHA-256
// digest of the machine identity.
//
//   Crypto& crypto = platformServices().crypto();
//   SecureBytes key(Crypto::keySize);
//   crypto.randomBytes(key);
//   Bytes blob = crypto.seal(bytesOf("secret"), key);
//   SecureBytes plain = crypto.open(blob, key);     // throws CryptoError when tampered with
//
// All operations are synchronous and safe to call from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/core/secure_bytes.h"

namespace orvanta {

// A failed cryptographic operation: a key of the wrong size, a blob that is too
// short or does not authenticate, or a failing random generator or cipher.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Crypto {
public:
    static constexpr std::size_t keySize = 32;
    static constexpr std::size_t nonceSize = 12;
    static constexpr std::size_t tagSize = 16;
    static constexpr std::size_t sealedOverhead = nonceSize + tagSize;
    static constexpr std::size_t digestSize = 32;

    using Digest = std::array<std::uint8_t, digestSize>;

    virtual ~Crypto() = default;

    // SHA-256 of `data`.
    virtual Digest sha256(std::span<const std::uint8_t> data) const = 0;

    // Fills `out` from the system's cryptographically secure generator; throws
    // CryptoError when the generator cannot deliver.
    virtual void randomBytes(std::span<std::uint8_t> out) = 0;

    // Seals `plaintext` under the 32-byte `key` with a fresh random nonce and
    // returns nonce ‖ ciphertext ‖ tag. Throws CryptoError for a key of another
    // size or when the generator or the cipher fails.
    virtual Bytes seal(std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> key) = 0;

    // Authenticates and decrypts a sealed blob under `key`. Throws CryptoError for
    // a key of another size, a blob shorter than 28 bytes, and any blob that does
    // not authenticate (wrong key, any changed bit); no plaintext is returned then.
    virtual SecureBytes open(std::span<const std::uint8_t> sealed, std::span<const std::uint8_t> key) = 0;
};

}  // namespace orvanta
