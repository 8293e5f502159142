// OpenSslCrypto against published SHA-256 and AES-256-GCM vectors, and the
// refusals of open().
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/core/openssl_crypto.h"
#include "support/hex.h"

namespace orvanta {
namespace {

using testing::fromHex;
using testing::toHex;

// One SHA-256 case: the input message and its expected digest in lowercase hex, compared with
// toHex of the result.
struct ShaVector {
    std::string message;
    const char* digest;
};

TEST(OpenSslCryptoTest, Sha256MatchesPublishedVectors) {
    const ShaVector vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    OpenSslCrypto crypto;
    for (const auto& v : vectors) {
        // The failure text gives the message length rather than the message, so the million-byte
        // case does not flood the output.
        EXPECT_EQ(toHex(crypto.sha256(bytesOf(v.message))), v.digest) << "message of " << v.message.size() << " bytes";
    }
}

// AES-256 test cases 13 to 15 of the GCM submission to NIST (no associated data).
struct GcmVector {
    // Every other field is a hex string that fromHex turns into bytes; name only labels a failing
    // case.
    const char* name;
    const char* key;
    const char* nonce;
    const char* plaintext;
    const char* ciphertext;
    const char* tag;
};

// The first case has no plaintext, so its expected blob is nonce and tag alone.
const GcmVector gcmVectors[] = {
    {"case 13, empty", "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {"case 14, one block", "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "00000000000000000000000000000000", "cea7403d4d606b6e074ec5d3baf39d18",
     "d0d1c8a799996bf0265b98b5d48ab919"},
    {"case 15, four blocks", "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
     "cafebabefacedbaddecaf888",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
     "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
     "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad",
     "b094dac5d93471bdec1a502270e3cc6c"},
};

TEST(OpenSslCryptoTest, SealMatchesPublishedGcmVectors) {
    OpenSslCrypto crypto;
    for (const auto& v : gcmVectors) {
        // sealWithNonce takes the nonce from the caller, which makes the output fixed and
        // comparable; seal draws its own instead.
        const Bytes blob = crypto.sealWithNonce(fromHex(v.plaintext), fromHex(v.key), fromHex(v.nonce));
        // The sealed blob is laid out as nonce, then ciphertext, then tag, so the expected hex is
        // those three strings joined.
        EXPECT_EQ(toHex(blob), std::string(v.nonce) + v.ciphertext + v.tag) << v.name;
    }
}

TEST(OpenSslCryptoTest, OpenAcceptsPublishedGcmVectors) {
    OpenSslCrypto crypto;
    for (const auto& v : gcmVectors) {
        // Rebuilds the blob in that same nonce, ciphertext, tag layout, so open must split it at
        // the same boundaries.
        const Bytes blob = fromHex(std::string(v.nonce) + v.ciphertext + v.tag);
        const SecureBytes plain = crypto.open(blob, fromHex(v.key));
        EXPECT_EQ(toHex(plain), v.plaintext) << v.name;
    }
}

TEST(OpenSslCryptoTest, SealDrawsAFreshNonceEveryTime) {
    OpenSslCrypto crypto;
    SecureBytes key(Crypto::keySize);
    crypto.randomBytes(key);
    const std::string text = "correct horse battery staple";

    const Bytes first = crypto.seal(bytesOf(text), key);
    const Bytes second = crypto.seal(bytesOf(text), key);
    // Sealing adds a fixed sealedOverhead whatever the text length.
    ASSERT_EQ(first.size(), text.size() + Crypto::sealedOverhead);
    ASSERT_EQ(second.size(), first.size());
    // The first 12 bytes are the nonce; two seals of the same text under one key must draw
    // different nonces, and so ciphertext and tag differ too.
    EXPECT_NE(Bytes(first.begin(), first.begin() + 12), Bytes(second.begin(), second.begin() + 12));
    EXPECT_NE(Bytes(first.begin() + 12, first.end()), Bytes(second.begin() + 12, second.end()));

    // Each blob still opens to the original text, whichever nonce it carries.
    for (const Bytes& blob : {first, second}) {
        const SecureBytes plain = crypto.open(blob, key);
        EXPECT_EQ(std::string(plain.begin(), plain.end()), text);
    }
}

TEST(OpenSslCryptoTest, EmptyPlaintextSealsTo28BytesAndOpensEmpty) {
    OpenSslCrypto crypto;
    SecureBytes key(Crypto::keySize, 0x42);
    const Bytes blob = crypto.seal({}, key);
    // With no plaintext the blob is overhead alone: a 12-byte nonce and a 16-byte tag.
    EXPECT_EQ(blob.size(), 28u);
    EXPECT_TRUE(crypto.open(blob, key).empty());
}

TEST(OpenSslCryptoTest, OpenRefusesEveryChangedBit) {
    OpenSslCrypto crypto;
    const SecureBytes key(Crypto::keySize, 0x17);
    const Bytes blob = crypto.seal(bytesOf("four score"), key);
    // Flips each bit of the blob in turn, one per copy, across nonce, ciphertext and tag alike;
    // open must reject every one with CryptoError.
    for (std::size_t byte = 0; byte < blob.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes damaged = blob;
            damaged[byte] ^= static_cast<std::uint8_t>(1u << bit);
            EXPECT_THROW(crypto.open(damaged, key), CryptoError) << "byte " << byte << " bit " << bit;
        }
    }
}

TEST(OpenSslCryptoTest, OpenRefusesWrongKeyAndShortOrCutBlobs) {
    OpenSslCrypto crypto;
    const SecureBytes key(Crypto::keySize, 0x01);
    SecureBytes otherKey = key;
    // The two keys differ in a single bit of their last byte.
    otherKey[31] ^= 0x80;
    const Bytes blob = crypto.seal(bytesOf("secret"), key);

    EXPECT_THROW(crypto.open(blob, otherKey), CryptoError);
    // Dropping the last byte shortens the tag by one byte.
    EXPECT_THROW(crypto.open(Bytes(blob.begin(), blob.end() - 1), key), CryptoError);  // tag cut short
    // One byte shorter than the smallest blob seal can produce.
    EXPECT_THROW(crypto.open(Bytes(27, 0), key), CryptoError);
    EXPECT_THROW(crypto.open(Bytes{}, key), CryptoError);
    // An appended byte shifts where the tail of the blob ends, so a longer blob must be refused as
    // well.
    Bytes longer = blob;
    longer.push_back(0);
    EXPECT_THROW(crypto.open(longer, key), CryptoError);

    // A 28-byte blob of an empty plaintext with a wrong tag.
    Bytes empty = crypto.seal({}, key);
    // There is no ciphertext to damage here, so one tag bit is flipped instead.
    empty.back() ^= 1;
    EXPECT_THROW(crypto.open(empty, key), CryptoError);
}

TEST(OpenSslCryptoTest, KeysOfAnotherSizeAreRefused) {
    OpenSslCrypto crypto;
    const SecureBytes key(Crypto::keySize, 0x01);
    const Bytes blob = crypto.seal(bytesOf("x"), key);
    // Sizes on both sides of keySize, plus 0 and 16; seal and open must each refuse all of them.
    for (std::size_t size : {0u, 16u, 31u, 33u}) {
        const SecureBytes wrong(size, 0x01);
        EXPECT_THROW(crypto.seal(bytesOf("x"), wrong), CryptoError) << size;
        EXPECT_THROW(crypto.open(blob, wrong), CryptoError) << size;
    }
    // An 11-byte nonce, one short of the 12 bytes seal uses, is refused too.
    EXPECT_THROW(crypto.sealWithNonce(bytesOf("x"), key, Bytes(11, 0)), CryptoError);
}

TEST(OpenSslCryptoTest, RandomBytesDiffer) {
    OpenSslCrypto crypto;
    SecureBytes a(32);
    SecureBytes b(32);
    crypto.randomBytes(a);
    crypto.randomBytes(b);
    // Two equal draws, or a draw left all zero, would show the buffer was not filled.
    EXPECT_NE(a, b);
    EXPECT_NE(a, SecureBytes(32, 0));
    // An empty span must return without throwing.
    crypto.randomBytes(std::span<std::uint8_t>{});  // nothing asked, nothing done
}

TEST(SecureBytesTest, SecureZeroWipesTheBuffer) {
    std::uint8_t buffer[64];
    for (std::size_t i = 0; i < sizeof buffer; ++i) buffer[i] = static_cast<std::uint8_t>(i + 1);
    // Only the first 40 bytes are wiped; the buffer starts at 1, so each zero seen was written by
    // secureZero.
    secureZero(buffer, 40);
    for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(buffer[i], 0) << i;
    // The tail still holds i+1, which shows the wipe stayed within the 40 bytes it was given.
    for (std::size_t i = 40; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], i + 1) << i;
}

}  // namespace
}  // namespace orvanta
