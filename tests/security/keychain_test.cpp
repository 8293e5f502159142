// The keyring item operations on the in-memory keyring: status sequences,
// the exists rule, protections and the error texts.
#include "security/keychain.h"

#include "runtime/scoped_blocking_call.h"

#include <gtest/gtest.h>

#include "build_facts.h"
#include "support/test_environment.h"
#include "support/texts_of.h"

namespace orvanta {
namespace {

using testing::textOf;
using testing::FakeKeychainStore;
using Op = FakeKeychainStore::Op;

// Plain bytes go to save; secure builds SecureBytes so tests can put items into the fake directly.
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }
SecureBytes secure(std::string_view text) { return SecureBytes(text.begin(), text.end()); }
// The environment's in-memory keyring, and the presence check it asks.
class KeychainTest : protected testing::TestEnvironment, public ::testing::Test {
protected:
    // Lets the fixture's keyring calls block on the thread running the tests for as long as the
    // fixture lives.
    ScopedAllowBlocking allow{"the tests call the keyring straight from the user-interface thread"};

    // Reduces the fake's recorded calls to their operation kinds, so a whole call sequence can be
    // compared in one expectation.
    std::vector<Op> ops() const {
        std::vector<Op> result;
        for (const auto& call : keychain.calls()) result.push_back(call.op);
        return result;
    }
};

// exists follows the item through a save and a deleteItem, starting from an empty keyring.
TEST_F(KeychainTest, ExistsFollowsSaveAndDelete) {
    EXPECT_FALSE(Keychain::exists("encryptedPassword"));
    Keychain::save("encryptedPassword", bytes("blob"));
    EXPECT_TRUE(Keychain::exists("encryptedPassword"));
    Keychain::deleteItem("encryptedPassword");
    EXPECT_FALSE(Keychain::exists("encryptedPassword"));
}

// Only itemNotFound means absent: each other status, including locked, cancelled, unavailable and
// an arbitrary -1, makes exists report the item as present.
TEST_F(KeychainTest, ExistsCountsAnyFailureButItemNotFoundAsPresent) {
    for (OSStatus status : {KeychainStatus::interactionNotAllowed, KeychainStatus::authFailed,
                            KeychainStatus::userCanceled, KeychainStatus::notAvailable, OSStatus{-1}}) {
        keychain.script(Op::copy, {status});
        EXPECT_TRUE(Keychain::exists("sessionKey")) << status;
    }
    keychain.script(Op::copy, {KeychainStatus::itemNotFound});
    EXPECT_FALSE(Keychain::exists("sessionKey"));
}

// exists must query without asking for the item's bytes and without a presence reason, so even a
// userPresence item is checked without a prompt.
TEST_F(KeychainTest, ExistsNeverAsksForDataOrPresence) {
    keychain.put("sessionKey", SecureBytes(32), ItemProtection::userPresence);
    EXPECT_TRUE(Keychain::exists("sessionKey"));
    ASSERT_EQ(keychain.calls().size(), 1u);
    EXPECT_FALSE(keychain.calls()[0].returnData);
    EXPECT_FALSE(keychain.calls()[0].presenceReason.has_value());
    EXPECT_EQ(presence.calls(), 0u);
}

// save tries an update first; for a missing item the fake answers itemNotFound, so save adds it,
// with whenUnlockedThisDeviceOnly as the protection when none is given.
TEST_F(KeychainTest, FirstSaveUpdatesThenAdds) {
    Keychain::save("encryptedPassword", bytes("first"));
    EXPECT_EQ(ops(), (std::vector<Op>{Op::update, Op::add}));
    ASSERT_TRUE(keychain.item("encryptedPassword"));
    EXPECT_EQ(keychain.item("encryptedPassword")->protection, ItemProtection::whenUnlockedThisDeviceOnly);
}

TEST_F(KeychainTest, SaveWithAccessControlAddsUserPresenceItem) {
    Keychain::save("sessionKey", bytes("key"), Keychain::makeAccessControl());
    ASSERT_TRUE(keychain.item("sessionKey"));
    EXPECT_EQ(keychain.item("sessionKey")->protection, ItemProtection::userPresence);
}

// The second save finds the item and stops after the update, which swaps the bytes but keeps the
// first save's userPresence protection.
TEST_F(KeychainTest, SecondSaveReplacesTheBytesAndKeepsTheFirstProtection) {
    Keychain::save("sessionKey", bytes("one"), Keychain::makeAccessControl());
    keychain.clearCalls();
    Keychain::save("sessionKey", bytes("two"));
    EXPECT_EQ(ops(), (std::vector<Op>{Op::update}));
    EXPECT_EQ(keychain.itemCount(), 1u);
    EXPECT_EQ(textOf(keychain.item("sessionKey")->value), "two");
    EXPECT_EQ(keychain.item("sessionKey")->protection, ItemProtection::userPresence);
}

// The hook puts in another item just before the add, so the add meets a duplicate and save updates
// again: our bytes win, and their protection stays.
TEST_F(KeychainTest, SaveRacingAnotherAddUpdatesTheItemThatAppeared) {
    keychain.beforeNextAdd([&] { keychain.put("encryptedPassword", secure("theirs"), ItemProtection::userPresence); });
    Keychain::save("encryptedPassword", bytes("ours"));
    EXPECT_EQ(ops(), (std::vector<Op>{Op::update, Op::add, Op::update}));
    EXPECT_EQ(textOf(keychain.item("encryptedPassword")->value), "ours");
    EXPECT_EQ(keychain.item("encryptedPassword")->protection, ItemProtection::userPresence);
}

TEST_F(KeychainTest, SaveFailuresCarryTheStatusAndChangeNothing) {
    keychain.setMessage(KeychainStatus::interactionNotAllowed, "The keyring is locked.");
    struct Case {
        std::vector<OSStatus> update, add;
        std::vector<Op> expectedOps;
        std::string description;
    };
    // The first case stops at a failed update. The second fails the add with -4. The third sees
    // update itemNotFound, then add duplicateItem, then the retried update -9. A status with a set
    // message shows that message; the others show the number.
    const std::vector<Case> cases{
        {{KeychainStatus::interactionNotAllowed}, {}, {Op::update}, "Keyring error: The keyring is locked."},
        {{}, {-4}, {Op::update, Op::add}, "Keyring error: OSStatus -4"},
        {{KeychainStatus::itemNotFound, -9}, {KeychainStatus::duplicateItem}, {Op::update, Op::add, Op::update},
         "Keyring error: OSStatus -9"},
    };
    // Calls are cleared for each case, so ops() shows only this save; the scripted statuses answer
    // the next calls of each operation in order.
    for (const Case& c : cases) {
        keychain.clearCalls();
        keychain.script(Op::update, c.update);
        keychain.script(Op::add, c.add);
        try {
            Keychain::save("encryptedPassword", bytes("x"));
            ADD_FAILURE() << c.description;
        } catch (const KeychainError& error) {
            EXPECT_EQ(error.kind(), KeychainError::Kind::osStatus);
            EXPECT_STREQ(error.what(), c.description.c_str());
        }
        EXPECT_EQ(ops(), c.expectedOps);
        // No failing path may leave an item behind.
        EXPECT_EQ(keychain.itemCount(), 0u);
    }
}

// An item without userPresence is read without any presence request.
TEST_F(KeychainTest, ReadReturnsTheBytes) {
    keychain.put("encryptedPassword", secure("sealed"), ItemProtection::whenUnlockedThisDeviceOnly);
    EXPECT_EQ(textOf(Keychain::readData("encryptedPassword")), "sealed");
    EXPECT_EQ(presence.calls(), 0u);
}

// With an authentication context, reading a userPresence item asks for presence once and passes
// the context's reason.
TEST_F(KeychainTest, ReadWithContextOfAPresenceItemAsksWithTheReason) {
    keychain.put("sessionKey", secure("key"), ItemProtection::userPresence);
    EXPECT_EQ(textOf(Keychain::readData("sessionKey", AuthenticationContext{"why"})), "key");
    EXPECT_EQ(presence.reasons(), std::vector<std::string>{"why"});
}

TEST_F(KeychainTest, ReadFailuresMapOntoTheErrorKinds) {
    keychain.setMessage(KeychainStatus::notAvailable, "No keyring service is available in this session.");
    struct Case {
        OSStatus status;
        KeychainError::Kind kind;
        std::string description;
    };
    // authFailed and userCanceled both become authenticationFailed with one text; notAvailable
    // uses its set message, while -42 has none and prints the number.
    const std::vector<Case> cases{
        {KeychainStatus::itemNotFound, KeychainError::Kind::itemNotFound, "Keyring item not found."},
        {KeychainStatus::authFailed, KeychainError::Kind::authenticationFailed, "Authentication was cancelled or failed."},
        {KeychainStatus::userCanceled, KeychainError::Kind::authenticationFailed, "Authentication was cancelled or failed."},
        {KeychainStatus::notAvailable, KeychainError::Kind::osStatus,
         "Keyring error: No keyring service is available in this session."},
        {-42, KeychainError::Kind::osStatus, "Keyring error: OSStatus -42"},
    };
    for (const Case& c : cases) {
        keychain.script(Op::copy, {c.status});
        try {
            Keychain::readData("sessionKey");
            ADD_FAILURE() << c.status;
        } catch (const KeychainError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.status;
            EXPECT_EQ(error.description(), c.description);
        }
    }
}

// The queued presence outcome answers the next prompt; cancelled and failed both end the read with
// the same error text.
TEST_F(KeychainTest, CancelledOrFailedPresenceFailsTheRead) {
    keychain.put("sessionKey", SecureBytes(32), ItemProtection::userPresence);
    for (PresenceOutcome outcome : {PresenceOutcome::cancelled, PresenceOutcome::failed}) {
        presence.queue(outcome);
        try {
            Keychain::readData("sessionKey", AuthenticationContext{"why"});
            ADD_FAILURE();
        } catch (const KeychainError& error) {
            EXPECT_STREQ(error.what(), "Authentication was cancelled or failed.");
        }
    }
}

// A success status that brings back no data is reported as unexpectedData, not as an empty value.
TEST_F(KeychainTest, SuccessWithoutDataIsUnexpected) {
    keychain.script(Op::copy, {KeychainStatus::success});
    try {
        Keychain::readData("encryptedPassword");
        ADD_FAILURE();
    } catch (const KeychainError& error) {
        EXPECT_EQ(error.kind(), KeychainError::Kind::unexpectedData);
        EXPECT_STREQ(error.what(), "Keyring item had an unexpected format.");
    }
}

// A missing item lets deleteItem succeed quietly; any other failing status throws and keeps that
// status, and with no message set the text shows the number.
TEST_F(KeychainTest, DeletingAMissingItemSucceeds) {
    EXPECT_NO_THROW(Keychain::deleteItem("sessionKey"));
    keychain.script(Op::remove, {KeychainStatus::interactionNotAllowed});
    try {
        Keychain::deleteItem("sessionKey");
        ADD_FAILURE();
    } catch (const KeychainError& error) {
        EXPECT_EQ(error.status(), KeychainStatus::interactionNotAllowed);
        EXPECT_STREQ(error.what(), "Keyring error: OSStatus -25308");
    }
}

// failAccessControl makes makeAccessControl throw; a given reason is added to the end of the text,
// and without one the text ends in "unknown".
TEST_F(KeychainTest, AccessControlFailureTexts) {
    keychain.failAccessControl("no authenticator");
    try {
        Keychain::makeAccessControl();
        ADD_FAILURE();
    } catch (const KeychainError& error) {
        EXPECT_EQ(error.kind(), KeychainError::Kind::accessControlFailed);
        EXPECT_STREQ(error.what(), "Couldn't create keyring access control: no authenticator");
    }
    keychain.failAccessControl(std::nullopt);
    try {
        Keychain::makeAccessControl();
        ADD_FAILURE();
    } catch (const KeychainError& error) {
        EXPECT_STREQ(error.what(), "Couldn't create keyring access control: unknown");
    }
}

// The service name must be the build's bundle identifier, and an item saved through Keychain must
// then be found by the fake's lookup.
TEST_F(KeychainTest, QueriesUseTheBundleIdentifierAsService) {
    EXPECT_STREQ(Keychain::service, BuildFacts::bundleIdentifier);
    Keychain::save("encryptedPassword", bytes("x"));
    EXPECT_TRUE(keychain.item("encryptedPassword"));  // the fake looks under the bundle identifier
}

}  // namespace
}  // namespace orvanta
