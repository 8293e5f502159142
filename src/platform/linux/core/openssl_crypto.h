// Crypto on OpenSSL 3: EVP SHA-256, RAND_bytes and EVP AES-256-GCM.
//
//   OpenSslCrypto crypto;
//   services.setCrypto(crypto);
//
// `sealWithNonce` is the deterministic core of `seal`; it exists for the
// known-answer tests and must never be called twice with one key and nonce.
#pragma once

#include "platform/core/crypto.h"

namespace orvanta {

class OpenSslCrypto final : public Crypto {
public:
    Digest sha256(std::span<const std::uint8_t> data) const override;
    void randomBytes(std::span<std::uint8_t> out) override;
    Bytes seal(std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> key) override;
    SecureBytes open(std::span<const std::uint8_t> sealed, std::span<const std::uint8_t> key) override;

    Bytes sealWithNonce(std::span<const std::uint8_t> plaintext,
                        std::span<const std::uint8_t> key,
                        std::span<const std::uint8_t> nonce) const;
};

}  // namespace orvanta
