// The libsecret keyring backend against a real gnome-keyring daemon (run
// through run_with_keyring.sh, which starts one on a private bus).
#include "platform/linux/keyring/libsecret_keychain_store.h"

#include <gtest/gtest.h>

#include <memory>

#include "build_facts.h"
#include "keyring_items.h"
#include "platform/linux/core/openssl_crypto.h"
#include "security/keychain.h"
#include "security/secure_credential_manager.h"
#include "support/scoped_platform_services.h"
#include "runtime/scoped_blocking_call.h"
#include "support/test_environment.h"
#include "support/texts_of.h"

namespace orvanta {
namespace {

using testing::textOf;
using testing::storedAttributes;

// Both items use the build's bundle identifier as their service. Because the Keychain calls below
// find the same items by account name alone, the facade uses that identifier too.
const KeychainItemRef sessionKeyItem{BuildFacts::bundleIdentifier, "sessionKey"};
const KeychainItemRef passwordItem{BuildFacts::bundleIdentifier, "encryptedPassword"};

// Copies the text's bytes with no terminator.
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }
// The test environment with the real file system, and this backend and the
// real cipher in place of the fake keyring and crypto.
class LibsecretKeychainStoreTest : protected testing::TestEnvironment, public ::testing::Test {
protected:
    LibsecretKeychainStoreTest() : TestEnvironment(Options{.realFileSystem = true}) {}

    // The tests call the backend straight from the user-interface thread.
    std::unique_ptr<ScopedAllowBlocking> allowance =
        std::make_unique<ScopedAllowBlocking>("the test calls the keyring backend directly");

    // Both items are removed before and after each test, so leftovers from an aborted run cannot
    // turn an add into duplicateItem. remove's status is ignored because the item is usually
    // missing.
    void SetUp() override {
        store.remove(sessionKeyItem);
        store.remove(passwordItem);
    }
    void TearDown() override {
        store.remove(sessionKeyItem);
        store.remove(passwordItem);
    }

    // Members are built in declaration order, so the store exists before realKeyring installs it,
    // and realKeyring is destroyed first.
    LibsecretKeychainStore store{presence};
    OpenSslCrypto realCrypto;
    // While this member lives, the Keychain and SecureCredentialManager calls below go to this
    // store and the real cipher, and through them to the daemon.
    testing::ScopedPlatformServices realKeyring{services().setKeychain(store).setCrypto(realCrypto)};
};

// Each store operation must abort on the user-interface thread when no allowance is held. The
// threadsafe death-test style runs each check in a fresh child process, so the expected crash does
// not touch this process.
TEST_F(LibsecretKeychainStoreTest, EveryItemOperationIsABlockingCall) {
    if (!threadChecksEnabled) GTEST_SKIP() << "built without ORVANTA_THREAD_CHECKS";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    allowance.reset();  // this thread is the environment's user-interface thread
    const std::vector<std::uint8_t> value = bytes("x");
    EXPECT_DEATH(store.copyMatching(passwordItem, true, std::nullopt),
                 "blocking call \\(KeychainStore::copyMatching\\)");
    EXPECT_DEATH(store.update(passwordItem, value), "blocking call \\(KeychainStore::update\\)");
    EXPECT_DEATH(store.add(passwordItem, value, ItemProtection::whenUnlockedThisDeviceOnly),
                 "blocking call \\(KeychainStore::add\\)");
    EXPECT_DEATH(store.remove(passwordItem), "blocking call \\(KeychainStore::remove\\)");
    // The allowance is restored so TearDown can call remove.
    allowance = std::make_unique<ScopedAllowBlocking>("the test calls the keyring backend directly");
}

// update does not create a missing item, and remove of a missing item reports itemNotFound rather
// than success.
TEST_F(LibsecretKeychainStoreTest, MissingItem) {
    EXPECT_EQ(store.copyMatching(passwordItem, false, std::nullopt).status, KeychainStatus::itemNotFound);
    EXPECT_EQ(store.copyMatching(passwordItem, true, std::nullopt).status, KeychainStatus::itemNotFound);
    EXPECT_EQ(store.update(passwordItem, bytes("x")), KeychainStatus::itemNotFound);
    EXPECT_EQ(store.remove(passwordItem), KeychainStatus::itemNotFound);
}

TEST_F(LibsecretKeychainStoreTest, AddReadAndDuplicate) {
    const std::vector<std::uint8_t> value{0x00, 0x01, 0xff, 0x00, 0x7f, 0x80};  // binary, with zero bytes
    ASSERT_EQ(store.add(passwordItem, value, ItemProtection::whenUnlockedThisDeviceOnly), KeychainStatus::success);
    EXPECT_EQ(store.copyMatching(passwordItem, false, std::nullopt).status, KeychainStatus::success);
    KeychainCopyResult read = store.copyMatching(passwordItem, true, std::nullopt);
    ASSERT_EQ(read.status, KeychainStatus::success);
    ASSERT_TRUE(read.data);
    EXPECT_EQ(std::vector<std::uint8_t>(read.data->begin(), read.data->end()), value);
    // A second add under the same service and account is refused, and the daemon still holds one
    // item.
    EXPECT_EQ(store.add(passwordItem, value, ItemProtection::whenUnlockedThisDeviceOnly), KeychainStatus::duplicateItem);
    EXPECT_EQ(storedAttributes(passwordItem).size(), 1u);
    // Items added with whenUnlockedThisDeviceOnly never run the presence authenticator, on add or
    // on read.
    EXPECT_EQ(presence.calls(), 0u);
}

// storedAttributes reads past the backend. The schema name is the bundle identifier plus ".Item",
// and the protection is stored as an attribute under its name.
TEST_F(LibsecretKeychainStoreTest, ItemsCarryTheSchemaAndTheirProtection) {
    ASSERT_EQ(store.add(sessionKeyItem, bytes("k"), ItemProtection::userPresence), KeychainStatus::success);
    ASSERT_EQ(store.add(passwordItem, bytes("p"), ItemProtection::whenUnlockedThisDeviceOnly), KeychainStatus::success);
    auto key = storedAttributes(sessionKeyItem);
    ASSERT_EQ(key.size(), 1u);
    EXPECT_EQ(key[0]["xdg:schema"], std::string(BuildFacts::bundleIdentifier) + ".Item");
    EXPECT_EQ(key[0]["service"], BuildFacts::bundleIdentifier);
    EXPECT_EQ(key[0]["account"], "sessionKey");
    EXPECT_EQ(key[0]["protection"], "userPresence");
    auto password = storedAttributes(passwordItem);
    ASSERT_EQ(password.size(), 1u);
    EXPECT_EQ(password[0]["protection"], "whenUnlockedThisDeviceOnly");
}

// The first save puts the item behind user presence. The second save passes no access control,
// replaces the value and keeps that protection, so reading it back still goes through a presence
// check.
TEST_F(LibsecretKeychainStoreTest, SaveTwiceKeepsOneItemWithTheSecondValueAndTheFirstProtection) {
    Keychain::save("sessionKey", bytes("first"), Keychain::makeAccessControl());
    Keychain::save("sessionKey", bytes("second"));
    auto attributes = storedAttributes(sessionKeyItem);
    ASSERT_EQ(attributes.size(), 1u);
    EXPECT_EQ(attributes[0]["protection"], "userPresence");
    EXPECT_EQ(textOf(Keychain::readData("sessionKey", AuthenticationContext{"reason"})), "second");
}

TEST_F(LibsecretKeychainStoreTest, PresenceProtectedReadRunsTheAuthenticator) {
    Keychain::save("sessionKey", bytes("the key"), Keychain::makeAccessControl());
    EXPECT_TRUE(Keychain::exists("sessionKey"));
    EXPECT_EQ(presence.calls(), 0u);  // a presence test never asks

    // The reason text reaches the authenticator unchanged, non-ASCII included, and the check is
    // made once.
    EXPECT_EQ(textOf(Keychain::readData("sessionKey", AuthenticationContext{"오르반이 묻습니다"})), "the key");
    EXPECT_EQ(presence.reasons(), std::vector<std::string>{"오르반이 묻습니다"});

    // A queued outcome answers the next presence check: cancelled reads as userCanceled and failed
    // as authFailed. Through Keychain::readData, either becomes a KeychainError with one shared
    // message.
    presence.queue(PresenceOutcome::cancelled);
    EXPECT_EQ(store.copyMatching(sessionKeyItem, true, "again").status, KeychainStatus::userCanceled);
    presence.queue(PresenceOutcome::failed);
    EXPECT_EQ(store.copyMatching(sessionKeyItem, true, "again").status, KeychainStatus::authFailed);
    presence.queue(PresenceOutcome::cancelled);
    try {
        Keychain::readData("sessionKey", AuthenticationContext{"again"});
        ADD_FAILURE();
    } catch (const KeychainError& error) {
        EXPECT_STREQ(error.what(), "Authentication was cancelled or failed.");
    }
}

TEST_F(LibsecretKeychainStoreTest, UnprotectedReadNeverAsks) {
    Keychain::save("encryptedPassword", bytes("sealed"));
    EXPECT_EQ(textOf(Keychain::readData("encryptedPassword")), "sealed");
    EXPECT_EQ(presence.calls(), 0u);
}

// Deleting a missing item does not throw, but reading it throws with the not-found message.
TEST_F(LibsecretKeychainStoreTest, DeleteRemovesTheItemAndAMissingOneIsFine) {
    Keychain::save("encryptedPassword", bytes("sealed"));
    Keychain::deleteItem("encryptedPassword");
    EXPECT_FALSE(Keychain::exists("encryptedPassword"));
    EXPECT_TRUE(storedAttributes(passwordItem).empty());
    EXPECT_NO_THROW(Keychain::deleteItem("encryptedPassword"));
    try {
        Keychain::readData("encryptedPassword");
        ADD_FAILURE();
    } catch (const KeychainError& error) {
        EXPECT_STREQ(error.what(), "Keyring item not found.");
    }
}

// The Keychain calls match only the bundle identifier's service. An item with the same account
// under another service is neither seen nor deleted by them, and it stays readable and removable
// through the store.
TEST_F(LibsecretKeychainStoreTest, ItemsOfAnotherServiceAreNotTouched) {
    const KeychainItemRef other{"org.example.Other", "sessionKey"};
    ASSERT_EQ(store.add(other, bytes("theirs"), ItemProtection::whenUnlockedThisDeviceOnly), KeychainStatus::success);
    EXPECT_FALSE(Keychain::exists("sessionKey"));
    Keychain::deleteItem("sessionKey");
    EXPECT_EQ(store.copyMatching(other, false, std::nullopt).status, KeychainStatus::success);
    EXPECT_EQ(store.remove(other), KeychainStatus::success);
}

TEST_F(LibsecretKeychainStoreTest, TheSessionOpensOnTheRealKeyring) {
    namespace SCM = SecureCredentialManager;
    // Clearing the session key locks the session, so the first unlock has to go through the
    // keyring.
    SCM::setSessionKey(std::nullopt);

    // First use: the key item is made behind user presence, then read back through one confirmation.
    SCM::unlockSession("reason");
    EXPECT_TRUE(SCM::isUnlocked());
    // The whole first unlock makes one presence call: creating the key item does not ask, and
    // reading it back asks once.
    EXPECT_EQ(presence.calls(), 1u);
    auto attributes = storedAttributes(sessionKeyItem);
    ASSERT_EQ(attributes.size(), 1u);
    EXPECT_EQ(attributes[0]["protection"], "userPresence");

    // The sealed password goes in unprotected and comes back without a confirmation.
    Keychain::save(Keychain::encryptedPasswordAccount, SCM::encrypt(bytesOf("hunter2")));
    EXPECT_EQ(textOf(SCM::loadPassword()), "hunter2");
    // loadPassword decrypts with the unlocked session key and asks for no further confirmation.
    EXPECT_EQ(presence.calls(), 1u);

    // Locked again, a cancelled confirmation leaves it locked; the next one opens it with the same key.
    SCM::setSessionKey(std::nullopt);
    presence.queue(PresenceOutcome::cancelled);
    try {
        SCM::unlockSession("reason");
        ADD_FAILURE();
    } catch (const KeychainError& error) {
        EXPECT_STREQ(error.what(), "Authentication was cancelled or failed.");
    }
    // A cancelled unlock leaves the session locked. The next unlock reads the same key item, so
    // the password sealed earlier still decrypts and no second key item is made.
    EXPECT_FALSE(SCM::isUnlocked());
    SCM::unlockSession("reason");
    EXPECT_EQ(textOf(SCM::loadPassword()), "hunter2");
    EXPECT_EQ(storedAttributes(sessionKeyItem).size(), 1u);
    // Locks the session again so no key stays in memory after the test.
    SCM::setSessionKey(std::nullopt);
}

}  // namespace
}  // namespace orvanta
