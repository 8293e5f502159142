// Deleting from a locked keyring, against a real gnome-keyring daemon (run
// through tests/support/run_with_keyring.sh). The items are stored first, then the default
// collection is locked for the rest of the program: the daemon would need its
// graphical prompt to unlock it again, and there is no display here.
#include <gtest/gtest.h>

#include <filesystem>

#include "build_facts.h"
#include "keyring_items.h"
#include "platform/linux/keyring/libsecret_keychain_store.h"
#include "security/face_fixtures.h"
#include "security/keychain.h"
#include "security/security_fixture.h"
#include "security/session_controller.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using testing::storedAttributes;

const KeychainItemRef sessionKeyItem{BuildFacts::bundleIdentifier, "sessionKey"};
const KeychainItemRef passwordItem{BuildFacts::bundleIdentifier, "encryptedPassword"};

class LockedKeyringTest : public testing::SecurityFixture {
protected:
    static void SetUpTestSuite() {
        testing::FakePresenceAuthenticator presence;
        LibsecretKeychainStore store(presence);
        const std::vector<std::uint8_t> value(40, 7);
        ASSERT_EQ(store.add(passwordItem, value, ItemProtection::whenUnlockedThisDeviceOnly), KeychainStatus::success);
        ASSERT_EQ(store.add(sessionKeyItem, value, ItemProtection::userPresence), KeychainStatus::success);
        testing::lockDefaultCollection();
    }

    std::vector<std::string> logMessages() { return log.messages(); }

    LibsecretKeychainStore realStore{presence};
    testing::ScopedPlatformServices realKeyring{services().setKeychain(realStore)};
};

TEST_F(LockedKeyringTest, ALockedItemIsNotReportedAsGone) {
    ScopedAllowBlocking allow("the test calls the keyring itself, on the user-interface thread");
    EXPECT_EQ(realStore.remove(passwordItem), KeychainStatus::interactionNotAllowed);
    try {
        Keychain::deleteItem(Keychain::encryptedPasswordAccount);
        ADD_FAILURE() << "deleting from a locked keyring succeeded";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error.status(), KeychainStatus::interactionNotAllowed);
        EXPECT_STREQ(error.what(), "Keyring error: The keyring is locked.");
    }
    // Both items are still there, and still count as present.
    EXPECT_EQ(storedAttributes(passwordItem).size(), 1u);
    EXPECT_EQ(storedAttributes(sessionKeyItem).size(), 1u);
    EXPECT_TRUE(Keychain::exists(Keychain::encryptedPasswordAccount));
    EXPECT_TRUE(Keychain::exists(Keychain::sessionKeyAccount));
    // An identity with no item at all is still simply not found.
    EXPECT_EQ(realStore.remove({BuildFacts::bundleIdentifier, "nothing"}), KeychainStatus::itemNotFound);
}

TEST_F(LockedKeyringTest, DeletingAllDataStopsAndKeepsTheFaces) {
    openSession();
    auto store = FaceEnrollmentStore::create();
    ASSERT_TRUE(store->upsertIdentity(std::nullopt, "나", {testing::sampleWith(0.5f)}, testing::StubEmbedder()));
    ASSERT_TRUE(fs::exists(faceFile()));
    auto session = SessionController::create(accessibility, store);

    session->deleteAllData();

    EXPECT_EQ(session->errorMessage().get(), std::optional<std::string>("Keyring error: The keyring is locked."));
    EXPECT_EQ(logMessages(), std::vector<std::string>{"delete all failed: Keyring error: The keyring is locked."});
    EXPECT_TRUE(fs::exists(faceFile()));
    EXPECT_EQ(store->identities().get().size(), 1u);
    EXPECT_TRUE(session->isUnlocked().get());
    EXPECT_TRUE(session->hasPassword().get());
    EXPECT_EQ(storedAttributes(passwordItem).size(), 1u);
    EXPECT_EQ(storedAttributes(sessionKeyItem).size(), 1u);
}

}  // namespace
}  // namespace orvanta
