// OpenSslCrypto: AES-256-GCM with a 96-bit nonce and a 128-bit tag, SHA-256 and
// the system's random generator, all through OpenSSL's EVP interface.
#include "platform/linux/core/openssl_crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace orvanta {

namespace {

// Deleter for the cipher context's unique_ptr, so the context is freed on every path out of seal
// and open, including when a CryptoError is thrown partway through.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Deleter for sha256's digest context, for the same reason.
struct DigestContextFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// Each seal or open gets a fresh context, so no cipher state is carried from one call to the next.
// A failed allocation throws, so callers never receive a null context.
CipherContext newCipherContext() {
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw CryptoError("cannot allocate a cipher context");
    return ctx;
}

// Checked by seal, sealWithNonce and open before any OpenSSL call. EVP reads the key from the bare
// pointer by the cipher's own key length, so a shorter span would be read past its end.
void requireKey(std::span<const std::uint8_t> key) {
    if (key.size() != Crypto::keySize) throw CryptoError("AES-256-GCM needs a 32-byte key");
}

// EVP takes lengths as int; nothing Orvanta seals comes near that, but refuse rather than truncate.
int evpLength(std::size_t size) {
    // Exactly INT_MAX bytes still passes; one byte more throws instead of wrapping to a negative
    // int.
    if (size > static_cast<std::size_t>(INT_MAX)) throw CryptoError("data too large for one AES-GCM operation");
    return static_cast<int>(size);
}

// Sets up `ctx` for AES-256-GCM in one direction with the given key and 12-byte nonce.
void initGcm(EVP_CIPHER_CTX* ctx, bool encrypt, std::span<const std::uint8_t> key,
             std::span<const std::uint8_t> nonce) {
    const int enc = encrypt ? 1 : 0;
    // Two steps are needed. First the cipher is chosen with no key or IV, so the IV length can be
    // set to nonceSize. Only then does the third call load the key and the nonce.
    if (EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, enc) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(Crypto::nonceSize), nullptr) != 1 ||
        EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), nonce.data(), enc) != 1) {
        throw CryptoError("cannot set up AES-256-GCM");
    }
}

}  // namespace

Crypto::Digest OpenSslCrypto::sha256(std::span<const std::uint8_t> data) const {
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> ctx(EVP_MD_CTX_new());
    Digest digest{};
    unsigned int length = 0;
    // A null context, any failed step, or a reported length other than Digest's size all throw.
    // The steps short-circuit, so each one runs only after the one before it succeeded.
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1 || length != digest.size()) {
        throw CryptoError("SHA-256 failed");
    }
    return digest;
}

void OpenSslCrypto::randomBytes(std::span<std::uint8_t> out) {
    // An empty request returns at once without touching the generator, so it can never fail.
    if (out.empty()) return;
    if (RAND_bytes(out.data(), evpLength(out.size())) != 1) {
        throw CryptoError("the secure random generator failed");
    }
}

Bytes OpenSslCrypto::seal(std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> key) {
    requireKey(key);
    std::array<std::uint8_t, nonceSize> nonce{};
    // The key is checked first, so a bad key throws before any random bytes are drawn. Each call
    // then seals under its own fresh nonce.
    randomBytes(nonce);
    return sealWithNonce(plaintext, key, nonce);
}

Bytes OpenSslCrypto::sealWithNonce(std::span<const std::uint8_t> plaintext,
                                   std::span<const std::uint8_t> key,
                                   std::span<const std::uint8_t> nonce) const {
    requireKey(key);
    if (nonce.size() != nonceSize) throw CryptoError("AES-256-GCM needs a 12-byte nonce");
    const int plainLength = evpLength(plaintext.size());

    // The blob is laid out as nonce | ciphertext | tag and sized up front, because GCM ciphertext
    // is as long as the plaintext. For example, 5 bytes of plaintext give 12 + 5 + 16 = 33 bytes.
    Bytes blob(nonceSize + plaintext.size() + tagSize);
    std::copy(nonce.begin(), nonce.end(), blob.begin());
    std::uint8_t* cipherOut = blob.data() + nonceSize;

    CipherContext ctx = newCipherContext();
    initGcm(ctx.get(), true, key, nonce);
    int written = 0;
    int finalWritten = 0;
    // For an empty plaintext the update is skipped, but the final step still runs, so a tag is
    // still produced. The byte count must match the plaintext size exactly, and the tag is written
    // straight into the last 16 bytes of the blob.
    if ((plainLength > 0 && EVP_EncryptUpdate(ctx.get(), cipherOut, &written, plaintext.data(), plainLength) != 1) ||
        EVP_EncryptFinal_ex(ctx.get(), cipherOut + written, &finalWritten) != 1 ||
        static_cast<std::size_t>(written + finalWritten) != plaintext.size() ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tagSize),
                            blob.data() + nonceSize + plaintext.size()) != 1) {
        throw CryptoError("AES-256-GCM sealing failed");
    }
    return blob;
}

SecureBytes OpenSslCrypto::open(std::span<const std::uint8_t> sealed, std::span<const std::uint8_t> key) {
    requireKey(key);
    // 28 bytes is the nonce plus the tag. A blob of exactly 28 bytes opens to an empty plaintext.
    if (sealed.size() < sealedOverhead) throw CryptoError("sealed blob shorter than 28 bytes");
    const auto nonce = sealed.first(nonceSize);
    // The ciphertext is whatever lies between the nonce and the tag. A 33-byte blob gives bytes 12
    // through 16.
    const auto ciphertext = sealed.subspan(nonceSize, sealed.size() - sealedOverhead);
    const auto tag = sealed.last(tagSize);
    const int cipherLength = evpLength(ciphertext.size());

    // The tag is handed over as non-const by the EVP interface; give it a copy.
    std::array<std::uint8_t, tagSize> expectedTag{};
    std::copy(tag.begin(), tag.end(), expectedTag.begin());

    SecureBytes plaintext(ciphertext.size());
    CipherContext ctx = newCipherContext();
    initGcm(ctx.get(), false, key, nonce);
    int written = 0;
    int finalWritten = 0;
    if (cipherLength > 0 &&
        EVP_DecryptUpdate(ctx.get(), plaintext.data(), &written, ciphertext.data(), cipherLength) != 1) {
        throw CryptoError("AES-256-GCM opening failed");
    }
    // The expected tag has to be set before DecryptFinal_ex, because that call compares the
    // computed tag against it.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tagSize), expectedTag.data()) != 1) {
        throw CryptoError("AES-256-GCM opening failed");
    }
    // The final step checks the tag; on a mismatch the decrypted bytes are wiped with `plaintext`.
    if (EVP_DecryptFinal_ex(ctx.get(), plaintext.data() + written, &finalWritten) != 1 ||
        static_cast<std::size_t>(written + finalWritten) != ciphertext.size()) {
        throw CryptoError("sealed blob does not authenticate");
    }
    // This point is reached only after the tag has authenticated.
    return plaintext;
}

}  // namespace orvanta
