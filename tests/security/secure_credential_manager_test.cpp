// The session key: sealed-blob edge cases, the session's notification, the
// unlock sequence with its never-overwrite rule, and the stored password.
#include "security/secure_credential_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "runtime/notification_hub.h"
#include "security/keychain.h"
#include "security/secure_face_store.h"
#include "security_fixture.h"
#include "support/texts_of.h"

namespace orvanta {
namespace {

using testing::textOf;
using testing::errorText;
using testing::FakeKeychainStore;
using Op = FakeKeychainStore::Op;
namespace SCM = SecureCredentialManager;

// The prompt reason passed to unlockSession; tests expect it back unchanged on the presence prompt
// and on the keyring read.
constexpr const char* reason = "오르반이 저장된 비밀번호와 얼굴 데이터를 사용하려고 합니다";

class SecureCredentialManagerTest : public testing::SecurityFixture {
protected:
    // Observing in the constructor lets every test count each sessionDidChange post and record
    // which thread posted it.
    SecureCredentialManagerTest() {
        subscription = notificationHub().observe(SCM::sessionDidChange, [this] {
            ++notifications;
            postingThreads.push_back(std::this_thread::get_id());
        });
    }
    std::vector<Op> ops() const {
        std::vector<Op> result;
        for (const auto& call : keychain.calls()) result.push_back(call.op);
        return result;
    }

    int notifications = 0;
    std::vector<std::thread::id> postingThreads;
    Subscription subscription;
    // The namespace may be called from any thread and its callers run it in
    // the background; these tests call it on their own thread.
    ScopedAllowBlocking allow{"the tests call the namespace directly, as its background callers do"};
};

// 28 bytes is a 12-byte nonce, no ciphertext and a 16-byte tag; opening it gives back an empty
// plaintext rather than failing.
TEST_F(SecureCredentialManagerTest, SealingEmptyPlaintextGivesA28ByteBlobThatOpensToNothing) {
    openSession();
    const Bytes blob = SCM::encrypt({});
    EXPECT_EQ(blob.size(), 28u);
    EXPECT_TRUE(SCM::decrypt(blob).empty());
}

// The queued random bytes become the nonce, so the blob is 12 + 5 + 16 = 33 bytes; matching a hand
// seal under testKey() shows that openSession installs that key and that encrypt adds nothing
// else.
TEST_F(SecureCredentialManagerTest, TheBlobIsNonceThenCiphertextThenTag) {
    openSession();
    const Bytes nonce{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    crypto.queueRandomBytes(nonce);
    const Bytes blob = SCM::encrypt(bytesOf("hello"));
    ASSERT_EQ(blob.size(), 12u + 5u + 16u);
    EXPECT_EQ(Bytes(blob.begin(), blob.begin() + 12), nonce);
    // The same seal done by hand with the cipher gives the same bytes.
    OpenSslCrypto real;
    const std::array<std::uint8_t, 12> fixed{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(blob, real.sealWithNonce(bytesOf("hello"), testKey(), fixed));
}

// Each seal draws a new nonce, so two seals of the same text differ in the first 12 bytes and in
// the ciphertext and tag, yet both open.
TEST_F(SecureCredentialManagerTest, TwoSealsOfTheSameTextDiffer) {
    openSession();
    const Bytes a = SCM::encrypt(bytesOf("same"));
    const Bytes b = SCM::encrypt(bytesOf("same"));
    EXPECT_NE(Bytes(a.begin(), a.begin() + 12), Bytes(b.begin(), b.begin() + 12));
    EXPECT_NE(Bytes(a.begin() + 12, a.end()), Bytes(b.begin() + 12, b.end()));
    EXPECT_EQ(textOf(SCM::decrypt(a)), "same");
    EXPECT_EQ(textOf(SCM::decrypt(b)), "same");
}

// 27 bytes is one short of the smallest blob. The good blob of a 2-byte password is 30 bytes, so
// 240 single-bit flips cover the nonce, the ciphertext and the tag, and each one must fail with
// the same text.
TEST_F(SecureCredentialManagerTest, ShortOrChangedBlobsAreRefused) {
    openSession();
    const std::string failed = "Decryption failed. The stored credential may be corrupted.";
    EXPECT_EQ(errorText([] { SCM::decrypt(Bytes(27, 0)); }), failed);
    const Bytes good = SCM::encrypt(bytesOf("pw"));
    for (std::size_t bit = 0; bit < good.size() * 8; ++bit) {
        Bytes changed = good;
        changed[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        EXPECT_EQ(errorText([&] { SCM::decrypt(changed); }), failed) << "bit " << bit;
    }
    // Under any key other than the one that sealed the blob, opening fails with the same message.
    SCM::setSessionKey(testKey(0x43));  // another key
    EXPECT_EQ(errorText([&] { SCM::decrypt(good); }), failed);
}

// With no session key, both calls throw the locked text, and sealCalls staying at zero shows the
// check runs before the cipher is used.
TEST_F(SecureCredentialManagerTest, SealingAndOpeningNeedTheSession) {
    const std::string locked = "Session is locked. Authenticate before storing or using the password.";
    EXPECT_EQ(errorText([] { SCM::encrypt(bytesOf("x")); }), locked);
    EXPECT_EQ(errorText([] { SCM::decrypt(Bytes(40, 0)); }), locked);
    EXPECT_EQ(crypto.sealCalls, 0);
}

TEST_F(SecureCredentialManagerTest, AFailingCipherIsEncryptionFailed) {
    openSession();
    crypto.failSealing = true;
    EXPECT_EQ(errorText([] { SCM::encrypt(bytesOf("x")); }), "Encryption failed.");
}

// Only a change between no key and some key notifies: the second key quietly replaces the first,
// and clearing twice notifies once.
TEST_F(SecureCredentialManagerTest, NotificationsOnlyOnChangesBetweenClosedAndOpen) {
    SCM::setSessionKey(testKey(1));
    SCM::setSessionKey(testKey(2));
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(SCM::isUnlocked());
    SCM::setSessionKey(std::nullopt);
    SCM::setSessionKey(std::nullopt);
    EXPECT_EQ(notifications, 2);
    EXPECT_FALSE(SCM::isUnlocked());
}

// The extra observer calls isUnlocked from inside the notification and must already see the
// session open, so the key is stored before the post; the post runs on the worker thread that set
// the key.
TEST_F(SecureCredentialManagerTest, TheNotificationIsPostedOnTheCallingThreadAfterTheLockIsReleased) {
    bool sawOpen = false;
    Subscription reentrant = notificationHub().observe(SCM::sessionDidChange, [&] { sawOpen = SCM::isUnlocked(); });
    std::thread::id worker;
    std::thread([&] {
        worker = std::this_thread::get_id();
        SCM::setSessionKey(testKey());
    }).join();
    ASSERT_EQ(postingThreads.size(), 1u);
    EXPECT_EQ(postingThreads[0], worker);
    EXPECT_TRUE(sawOpen);
}

// An open session returns at once: no keyring call, no prompt and no notification.
TEST_F(SecureCredentialManagerTest, UnlockWhileOpenDoesNothing) {
    openSession();
    notifications = 0;
    SCM::unlockSession(reason);
    EXPECT_TRUE(keychain.calls().empty());
    EXPECT_EQ(presence.calls(), 0u);
    EXPECT_EQ(notifications, 0);
}

// With nothing stored, unlock makes a 32-byte userPresence key item and reads it back, so the only
// prompt comes from that read.
TEST_F(SecureCredentialManagerTest, FirstUnlockMakesTheKeyItemThenReadsItBackThroughOnePrompt) {
    SCM::unlockSession(reason);
    EXPECT_TRUE(SCM::isUnlocked());
    EXPECT_EQ(presence.reasons(), std::vector<std::string>{reason});
    EXPECT_EQ(notifications, 1);
    const auto item = keychain.item("sessionKey");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->protection, ItemProtection::userPresence);
    EXPECT_EQ(item->value.size(), 32u);
    // exists(sessionKey), exists(encryptedPassword), save = update + add, then the read.
    EXPECT_EQ(ops(), (std::vector<Op>{Op::copy, Op::copy, Op::update, Op::add, Op::copy}));
    EXPECT_EQ(keychain.calls().back().presenceReason, std::optional<std::string>(reason));

    // The key in memory is the item's: what it seals, the item's bytes open.
    const Bytes blob = SCM::encrypt(bytesOf("pw"));
    // Opening with the real cipher under the item's bytes proves that the key held in memory is
    // the stored one.
    OpenSslCrypto real;
    EXPECT_EQ(textOf(real.open(blob, item->value)), "pw");
}

// An existing key item is only checked and read: two copy calls, no save, and seals open under
// that stored key.
TEST_F(SecureCredentialManagerTest, AnExistingKeyItemIsReadNotReplaced) {
    keychain.put("sessionKey", testKey(7), ItemProtection::userPresence);
    SCM::unlockSession(reason);
    EXPECT_EQ(ops(), (std::vector<Op>{Op::copy, Op::copy}));
    EXPECT_EQ(keychain.item("sessionKey")->value, testKey(7));
    const Bytes blob = SCM::encrypt(bytesOf("pw"));
    OpenSslCrypto real;
    EXPECT_EQ(textOf(real.open(blob, testKey(7))), "pw");
}

// Sealed data without a key stops the unlock before any prompt; no key item is made and the data
// is not removed.
TEST_F(SecureCredentialManagerTest, AMissingKeyWithSealedDataLeftFailsAndChangesNothing) {
    const std::string unavailable =
        "The session key is missing, but encrypted data still exists that only it could read. Nothing has been "
        "deleted. Remove the stored password on the Password tab to clear both and start fresh.";

    // A face file without its key.
    SecureFaceStore::fileURL();
    // The fileURL call just before this creates the data folder, so this write can make the face
    // file.
    std::ofstream(faceFile()) << "sealed faces";
    EXPECT_EQ(errorText([] { SCM::unlockSession(reason); }), unavailable);
    EXPECT_FALSE(keychain.item("sessionKey"));
    EXPECT_TRUE(std::filesystem::exists(faceFile()));
    std::filesystem::remove(faceFile());

    // A sealed password without its key.
    keychain.put("encryptedPassword", SecureBytes(40, 1), ItemProtection::whenUnlockedThisDeviceOnly);
    // A leftover sealed password on its own triggers the same refusal, and the item is kept.
    EXPECT_EQ(errorText([] { SCM::unlockSession(reason); }), unavailable);
    EXPECT_FALSE(keychain.item("sessionKey"));
    EXPECT_TRUE(keychain.item("encryptedPassword"));

    EXPECT_EQ(presence.calls(), 0u);
    EXPECT_FALSE(SCM::isUnlocked());
    EXPECT_EQ(notifications, 0);
}

// A failing exists counts as present, so no new key is saved; the read then meets the same locked
// status and shows its set message.
TEST_F(SecureCredentialManagerTest, AKeyQueryThatFailsCountsAsAKeySoNoNewOneIsMade) {
    keychain.script(Op::copy, {KeychainStatus::interactionNotAllowed, KeychainStatus::interactionNotAllowed});
    keychain.setMessage(KeychainStatus::interactionNotAllowed, "The keyring is locked.");
    EXPECT_EQ(errorText([] { SCM::unlockSession(reason); }), "Keyring error: The keyring is locked.");
    EXPECT_EQ(ops(), (std::vector<Op>{Op::copy, Op::copy}));  // exists, then the read; never a save
}

// The key item is already saved when the prompt is cancelled, so it stays; the next unlock only
// checks and reads it and keeps the same bytes.
TEST_F(SecureCredentialManagerTest, CancellingThePromptKeepsTheNewKeyItemForNextTime) {
    presence.queue(PresenceOutcome::cancelled);
    EXPECT_EQ(errorText([] { SCM::unlockSession(reason); }), "Authentication was cancelled or failed.");
    EXPECT_FALSE(SCM::isUnlocked());
    EXPECT_EQ(notifications, 0);
    ASSERT_TRUE(keychain.item("sessionKey"));
    const SecureBytes made = keychain.item("sessionKey")->value;

    keychain.clearCalls();
    SCM::unlockSession(reason);
    EXPECT_TRUE(SCM::isUnlocked());
    EXPECT_EQ(ops(), (std::vector<Op>{Op::copy, Op::copy}));
    EXPECT_EQ(keychain.item("sessionKey")->value, made);
}

// Access control is built before the key item is saved, so its failure leaves no item and no
// prompt.
TEST_F(SecureCredentialManagerTest, AnAccessControlFailureEndsTheUnlock) {
    keychain.failAccessControl(std::nullopt);
    EXPECT_EQ(errorText([] { SCM::unlockSession(reason); }), "Couldn't create keyring access control: unknown");
    EXPECT_FALSE(keychain.item("sessionKey"));
    EXPECT_EQ(presence.calls(), 0u);
}

// A failed add of the new key ends the unlock with the add's status, before any prompt.
TEST_F(SecureCredentialManagerTest, AFailedKeySaveEndsTheUnlockWithoutAPrompt) {
    keychain.script(Op::add, {-61});
    EXPECT_EQ(errorText([] { SCM::unlockSession(reason); }), "Keyring error: OSStatus -61");
    EXPECT_FALSE(SCM::isUnlocked());
    EXPECT_EQ(presence.calls(), 0u);
}

// A 16-byte key item is not the 32-byte size unlock needs, so the read reports unexpectedData.
TEST_F(SecureCredentialManagerTest, AKeyItemOfTheWrongSizeIsUnexpectedData) {
    keychain.put("sessionKey", SecureBytes(16, 1), ItemProtection::userPresence);
    EXPECT_EQ(errorText([] { SCM::unlockSession(reason); }), "Keyring item had an unexpected format.");
    EXPECT_FALSE(SCM::isUnlocked());
}

// Either the password item or the face file on its own makes hasEncryptedData true.
TEST_F(SecureCredentialManagerTest, HasEncryptedDataLooksAtThePasswordItemAndTheFaceFile) {
    EXPECT_FALSE(SCM::hasEncryptedData());
    EXPECT_TRUE(std::filesystem::is_directory(*paths.dataDir));  // the location made its folder
    std::ofstream(faceFile()) << "x";
    EXPECT_TRUE(SCM::hasEncryptedData());
    std::filesystem::remove(faceFile());
    keychain.put("encryptedPassword", SecureBytes(30, 0), ItemProtection::whenUnlockedThisDeviceOnly);
    EXPECT_TRUE(SCM::hasEncryptedData());
}

// The lock is checked before the keyring: a locked session fails first, then an open one without
// the item reports it not found.
TEST_F(SecureCredentialManagerTest, LoadPassword) {
    EXPECT_EQ(errorText([] { SCM::loadPassword(); }),
              "Session is locked. Authenticate before storing or using the password.");
    openSession();
    EXPECT_EQ(errorText([] { SCM::loadPassword(); }), "Keyring item not found.");

    const Bytes blob = SCM::encrypt(bytesOf("hunter2 비밀"));
    // An item holding a blob sealed under the session key lets loadPassword read it and open it,
    // with multibyte text intact and no presence prompt.
    keychain.put("encryptedPassword", SecureBytes(blob.begin(), blob.end()), ItemProtection::whenUnlockedThisDeviceOnly);
    EXPECT_EQ(textOf(SCM::loadPassword()), "hunter2 비밀");
    EXPECT_EQ(presence.calls(), 0u);

    // After the session key is swapped, the stored blob no longer opens.
    SCM::setSessionKey(testKey(9));
    EXPECT_EQ(errorText([] { SCM::loadPassword(); }), "Decryption failed. The stored credential may be corrupted.");
}

}  // namespace
}  // namespace orvanta
