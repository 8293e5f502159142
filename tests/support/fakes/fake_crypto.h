// Crypto for tests: the real AES-256-GCM and SHA-256, with random bytes that
// are predictable and failures that a test can switch on.
//
// Random bytes come from a counter (each byte one more than the last one
// handed out, across calls), so two seals still get different nonces but a
// test run is reproducible; `queueRandomBytes` puts exact bytes first in line.
//
//   FakeCrypto crypto;
//   crypto.queueRandomBytes(Bytes(12, 0));    // the next seal uses an all-zero nonce
//   crypto.failOpening = true;                // open() throws CryptoError
#pragma once

#include <atomic>
#include <deque>
#include <mutex>

#include "platform/core/crypto.h"
#include "platform/linux/core/openssl_crypto.h"

namespace orvanta::testing {

class FakeCrypto final : public Crypto {
public:
    Digest sha256(std::span<const std::uint8_t> data) const override;
    void randomBytes(std::span<std::uint8_t> out) override;
    Bytes seal(std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> key) override;
    SecureBytes open(std::span<const std::uint8_t> sealed, std::span<const std::uint8_t> key) override;

    // Bytes handed out by the next randomBytes calls before the counter resumes.
    void queueRandomBytes(const Bytes& bytes);

    std::atomic<bool> failRandomBytes{false};
    std::atomic<bool> failSealing{false};
    std::atomic<bool> failOpening{false};

    mutable std::atomic<int> sha256Calls{0};
    std::atomic<int> randomCalls{0};
    std::atomic<int> sealCalls{0};
    std::atomic<int> openCalls{0};

private:
    OpenSslCrypto real_;
    std::mutex mutex_;
    std::deque<std::uint8_t> queued_;
    std::uint8_t counter_ = 0;
};

}  // namespace orvanta::testing
