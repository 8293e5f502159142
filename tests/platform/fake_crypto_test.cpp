// FakeCrypto: scripted nonces and switchable failures over the real cipher.
#include <gtest/gtest.h>

#include "support/fakes/fake_crypto.h"
#include "support/hex.h"

namespace orvanta::testing {
namespace {

TEST(FakeCryptoTest, QueuedBytesBecomeTheNextNonceAndTheCounterFollows) {
    FakeCrypto crypto;
    const SecureBytes key(Crypto::keySize, 0);
    // Queued bytes answer the next random draw, and seal takes its nonce from that draw. A queued
    // twelve-byte nonce therefore makes the blob fixed, so it can be compared with a known answer.
    crypto.queueRandomBytes(Bytes(12, 0));
    const Bytes blob = crypto.seal({}, key);
    // The empty-plaintext known answer under the all-zero key and nonce.
    EXPECT_EQ(toHex(blob), "000000000000000000000000530f8afbc74536b9a963b4f1c4cb738b");

    // With the queue spent, the next draw is expected to give 1, 2, 3. randomCalls counts the
    // nonce draw inside seal plus this one, hence 2.
    Bytes drawn(3);
    crypto.randomBytes(drawn);
    EXPECT_EQ(drawn, (Bytes{1, 2, 3}));
    EXPECT_EQ(crypto.randomCalls, 2);
    EXPECT_EQ(crypto.sealCalls, 1);
}

TEST(FakeCryptoTest, FailuresThrowCryptoError) {
    FakeCrypto crypto;
    const SecureBytes key(Crypto::keySize, 7);
    const Bytes blob = crypto.seal(bytesOf("x"), key);
    crypto.failOpening = true;
    EXPECT_THROW(crypto.open(blob, key), CryptoError);
    crypto.failOpening = false;
    EXPECT_EQ(crypto.open(blob, key).size(), 1u);
    crypto.failSealing = true;
    EXPECT_THROW(crypto.seal(bytesOf("x"), key), CryptoError);
    crypto.failSealing = false;
    // Seal also fails when random bytes fail, since its nonce comes through randomBytes.
    crypto.failRandomBytes = true;
    EXPECT_THROW(crypto.seal(bytesOf("x"), key), CryptoError);
}

}  // namespace
}  // namespace orvanta::testing
