// FakeCrypto: real OpenSSL underneath, scripted randomness and failures on top.
#include "support/fakes/fake_crypto.h"

namespace orvanta::testing {

Crypto::Digest FakeCrypto::sha256(std::span<const std::uint8_t> data) const {
    // Only the counting is fake; the digest comes from the real implementation.
    ++sha256Calls;
    return real_.sha256(data);
}

void FakeCrypto::randomBytes(std::span<std::uint8_t> out) {
    ++randomCalls;
    // The call is counted before the failure check, so failed calls are counted too.
    if (failRandomBytes) throw CryptoError("the secure random generator failed");
    std::lock_guard lock(mutex_);
    for (auto& byte : out) {
        if (!queued_.empty()) {
            byte = queued_.front();
            queued_.pop_front();
        } else {
            // Once the queued bytes run out, each byte comes from a counter incremented before
            // use, so successive bytes differ.
            byte = ++counter_;
        }
    }
}

Bytes FakeCrypto::seal(std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> key) {
    ++sealCalls;
    if (failSealing) throw CryptoError("AES-256-GCM sealing failed");
    // The key size is checked before the nonce is drawn, so a wrong key uses up no queued bytes.
    if (key.size() != keySize) throw CryptoError("AES-256-GCM needs a 32-byte key");
    std::array<std::uint8_t, nonceSize> nonce{};
    // The nonce comes from randomBytes, so queued bytes fix it and make the sealed output
    // repeatable; failRandomBytes makes sealing fail as well.
    randomBytes(nonce);
    return real_.sealWithNonce(plaintext, key, nonce);
}

SecureBytes FakeCrypto::open(std::span<const std::uint8_t> sealed, std::span<const std::uint8_t> key) {
    ++openCalls;
    if (failOpening) throw CryptoError("sealed blob does not authenticate");
    return real_.open(sealed, key);
}

void FakeCrypto::queueRandomBytes(const Bytes& bytes) {
    std::lock_guard lock(mutex_);
    // Bytes are appended, so several calls queue up in order and are used first in, first out.
    queued_.insert(queued_.end(), bytes.begin(), bytes.end());
}

}  // namespace orvanta::testing
