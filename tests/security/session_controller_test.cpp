// The session controller on virtual time: mirrored facts, the permission
// poll, the unlock action on a background thread, saving the password, and
// deleting all data with its order and its stop on a keyring failure.
#include "security/session_controller.h"

#include <gtest/gtest.h>

#include "face_fixtures.h"
#include "runtime/notification_hub.h"
#include "security/keychain.h"
#include "security/secure_face_store.h"
#include "security_fixture.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::FakeKeychainStore;
using testing::identityNamed;
using Op = FakeKeychainStore::Op;

// Copies the text's bytes into SecureBytes as they are, with no terminator, so an empty view gives
// an empty password.
SecureBytes utf8(std::string_view text) { return SecureBytes(text.begin(), text.end()); }

class SessionControllerTest : public testing::SecurityFixture {
protected:
    SessionControllerTest() = default;
    explicit SessionControllerTest(Options options) : SecurityFixture(options) {}

    // Each call makes a new enrollment store and keeps it in store, so the test inspects the same
    // store the controller was given.
    std::shared_ptr<SessionController> makeController() {
        store = FaceEnrollmentStore::create();
        return SessionController::create(accessibility, store);
    }

    // Runs a task of the controller to its end: the user-interface turns and
    // the background job (the confirmation) in between.
    template <class T>
    std::optional<T> run(Task<T> task) {
        // The slot is shared with the collecting coroutine; it stays empty if the task has not
        // finished once settle returns.
        auto result = std::make_shared<std::optional<T>>();
        spawn(collect(std::move(task), result));
        settle();
        return *result;
    }
    void run(Task<void> task) {
        spawn(std::move(task));
        settle();
    }
    void settle() {
        // The turns alternate until neither queue has work, because a finished background job
        // posts its continuation back to the user-interface queue.
        runtime.ui.runUntilIdle();
        while (runtime.background.runNext()) runtime.ui.runUntilIdle();
    }
    template <class T>
    static Task<void> collect(Task<T> task, std::shared_ptr<std::optional<T>> into) {
        // Awaits the controller's task and copies its value into the shared slot for run to
        // return.
        T value = co_await std::move(task);
        *into = value;
    }

    // The messages logged so far, without their time stamps.
    std::vector<std::string> logMessages() { return log.messages(); }
    // The whole log file as written, searched below for secrets.
    std::string logText() { return log.fileText(); }

    std::shared_ptr<FaceEnrollmentStore> store;
};

// ---- creation and the permission poll ---------------------------------------------

TEST_F(SessionControllerTest, CreationReadsTheThreeFacts) {
    // A stored password item is what makes hasPassword true at creation.
    keychain.put("encryptedPassword", SecureBytes(40, 1), ItemProtection::whenUnlockedThisDeviceOnly);
    accessibility.setTrusted(true);
    auto session = makeController();
    EXPECT_FALSE(session->isUnlocked().get());
    EXPECT_TRUE(session->hasPassword().get());
    EXPECT_TRUE(session->isAccessibilityTrusted().get());
    EXPECT_FALSE(session->errorMessage().get());
    EXPECT_FALSE(session->accessibilityPollTask().get());  // granted: no polling
}

// A controller created without the permission starts one polling task, and later start or refresh
// calls reuse it instead of adding another.
TEST_F(SessionControllerTest, WhileThePermissionIsMissingOnePollChecksOnceASecond) {
    auto session = makeController();
    ASSERT_TRUE(session->accessibilityPollTask().get());
    const TaskHandle poll = *session->accessibilityPollTask().get();
    session->startAccessibilityPolling();
    session->refreshAccessibility();
    EXPECT_EQ(*session->accessibilityPollTask().get(), poll);  // still the one task

    // Runs the turns already queued, so the count below starts from a settled state.
    runtime.ui.runUntilIdle();
    const std::size_t checks = accessibility.checks();
    // The first poll fires at exactly one second: nothing at 999 ms, one check at 1000 ms and
    // another a second later.
    runtime.ui.advance(999ms);
    EXPECT_EQ(accessibility.checks(), checks);
    runtime.ui.advance(1ms);
    EXPECT_EQ(accessibility.checks(), checks + 1);
    runtime.ui.advance(1s);
    EXPECT_EQ(accessibility.checks(), checks + 2);

    // Once the permission is granted, the next tick mirrors it, clears the task and finishes it,
    // and no further checks follow.
    accessibility.setTrusted(true);
    runtime.ui.advance(1s);
    EXPECT_TRUE(session->isAccessibilityTrusted().get());
    EXPECT_FALSE(session->accessibilityPollTask().get());
    EXPECT_TRUE(poll.isFinished());
    const std::size_t afterGrant = accessibility.checks();
    runtime.ui.advance(5s);
    EXPECT_EQ(accessibility.checks(), afterGrant);
}

TEST_F(SessionControllerTest, RevokingAndComingToTheFrontStartsPollingAgain) {
    accessibility.setTrusted(true);
    auto session = makeController();
    accessibility.setTrusted(false);
    // Becoming active queues a re-check; when it runs and finds the permission revoked, polling
    // starts again.
    session->applicationDidBecomeActive();
    EXPECT_TRUE(session->isAccessibilityTrusted().get());  // the re-check is a later turn
    runtime.ui.runUntilIdle();
    EXPECT_FALSE(session->isAccessibilityTrusted().get());
    EXPECT_TRUE(session->accessibilityPollTask().get());
    accessibility.setTrusted(true);
    runtime.ui.advance(1s);
    EXPECT_TRUE(session->isAccessibilityTrusted().get());
    EXPECT_FALSE(session->accessibilityPollTask().get());
}

TEST_F(SessionControllerTest, TheGoneControllerEndsItsPoll) {
    auto session = makeController();
    const TaskHandle poll = *session->accessibilityPollTask().get();
    // Dropping the controller ends the poll on its next tick; the poll does not keep the
    // controller alive.
    session.reset();
    runtime.ui.advance(2s);
    EXPECT_TRUE(poll.isFinished());
}

// ---- unlocking ---------------------------------------------------------------------

TEST_F(SessionControllerTest, TheConfirmationRunsOnABackgroundThreadNotTheUserInterfaceThread) {
    auto session = makeController();
    spawn(session->unlockSession());
    runtime.ui.runUntilIdle();
    // The action has handed the confirmation to the background queue but not yet run it, so no
    // prompt has been shown.
    EXPECT_EQ(runtime.background.pending(), 1u);  // waiting for the background job
    EXPECT_EQ(presence.calls(), 0u);
    EXPECT_FALSE(session->isUnlocked().get());

    runtime.background.runNext();  // the confirmation
    EXPECT_EQ(presence.calls(), 1u);
    EXPECT_FALSE(session->isUnlocked().get());  // mirrored only when the action resumes
    runtime.ui.runUntilIdle();
    EXPECT_TRUE(session->isUnlocked().get());
    EXPECT_FALSE(session->errorMessage().get());
}

TEST_F(SessionControllerTest, FirstUnlockMakesTheKeyAndPromptsOnce) {
    auto session = makeController();
    // No session key exists yet, so the unlock makes one, stores it behind user presence and asks
    // for confirmation once with the reason shown.
    run(session->unlockSession());
    EXPECT_TRUE(session->isUnlocked().get());
    EXPECT_EQ(presence.reasons(), std::vector<std::string>{"오르반이 저장된 비밀번호와 얼굴 데이터를 사용하려고 합니다"});
    EXPECT_EQ(keychain.item("sessionKey")->protection, ItemProtection::userPresence);
    EXPECT_FALSE(store->isLocked().get());  // the store reloaded when the session opened
}

TEST_F(SessionControllerTest, UnlockingWhileOpenShowsNoPromptAndClearsTheError) {
    auto session = makeController();
    run(session->unlockSession());
    // The queued outcome answers the next prompt, so the unlock after closing fails and sets the
    // error message.
    presence.queue(PresenceOutcome::cancelled);
    SecureCredentialManager::setSessionKey(std::nullopt);
    run(session->unlockSession());
    ASSERT_TRUE(session->errorMessage().get());
    run(session->unlockSession());  // opens again
    const std::size_t prompts = presence.calls();
    ASSERT_TRUE(session->isUnlocked().get());
    // The session is already open, so this unlock shows no prompt and clears the earlier error.
    run(session->unlockSession());
    EXPECT_EQ(presence.calls(), prompts);
    EXPECT_FALSE(session->errorMessage().get());
    EXPECT_TRUE(session->isUnlocked().get());
}

TEST_F(SessionControllerTest, ACancelledPromptIsShownAndLogged) {
    auto session = makeController();
    presence.queue(PresenceOutcome::cancelled);
    run(session->unlockSession());
    EXPECT_FALSE(session->isUnlocked().get());
    EXPECT_EQ(session->errorMessage().get(), std::optional<std::string>("Authentication was cancelled or failed."));
    // The failure is both shown and logged, with the same message.
    EXPECT_EQ(logMessages(), std::vector<std::string>{"session unlock failed: Authentication was cancelled or failed."});
}

TEST_F(SessionControllerTest, AMissingKeyWithSealedDataChangesNothing) {
    // A password item exists but no session key: the unlock refuses, prompts no one, makes no key
    // and deletes nothing.
    keychain.put("encryptedPassword", SecureBytes(40, 1), ItemProtection::whenUnlockedThisDeviceOnly);
    auto session = makeController();
    run(session->unlockSession());
    const std::string unavailable =
        "The session key is missing, but encrypted data still exists that only it could read. Nothing has been "
        "deleted. Remove the stored password on the Password tab to clear both and start fresh.";
    EXPECT_EQ(session->errorMessage().get(), std::optional<std::string>(unavailable));
    EXPECT_EQ(logMessages(), std::vector<std::string>{"session unlock failed: " + unavailable});
    EXPECT_FALSE(session->isUnlocked().get());
    EXPECT_TRUE(session->hasPassword().get());
    EXPECT_FALSE(keychain.item("sessionKey"));
    EXPECT_EQ(presence.calls(), 0u);
    EXPECT_TRUE(store->isLocked().get());
}

// Real threads: background jobs run on a pool of one thread.
class SessionControllerOnThreadsTest : public SessionControllerTest {
protected:
    // Background jobs run on one real pool thread while the test still drives the user-interface
    // queue.
    SessionControllerOnThreadsTest() : SessionControllerTest(Options{.backgroundThreads = 1}) {}
};

TEST_F(SessionControllerOnThreadsTest, TheStoreReloadRacingThePromptEndsConsistent) {
    // The confirmation is held open while the user-interface thread goes on,
    // and the store's reload and the action's resumption arrive in whichever
    // order the threads produce.
    openSession();
    // Faces are sealed with the key and the same key is put in the keyring, then the session is
    // closed, so the unlock must read that key to open them.
    allowBlocking([] { SecureFaceStore::save({identityNamed("나", 1)}); });
    keychain.put("sessionKey", testKey(), ItemProtection::userPresence);
    SecureCredentialManager::setSessionKey(std::nullopt);
    auto session = makeController();
    runtime.ui.runUntilIdle();

    // Holding the presence check keeps the confirmation blocked on the pool thread until release.
    presence.hold();
    spawn(session->unlockSession());
    runtime.ui.runUntilIdle();  // the action starts and hands the confirmation to the pool
    ASSERT_TRUE(presence.waitUntilAsking());
    // A reload while the confirmation is still pending finds the session closed and leaves the
    // store locked.
    store->reload();  // meanwhile: still closed
    runtime.ui.runUntilIdle();
    EXPECT_TRUE(store->isLocked().get());
    EXPECT_FALSE(session->isUnlocked().get());

    presence.release();
    // runUntil turns the queue until both facts hold, and returns false if they never do.
    EXPECT_TRUE(runtime.ui.runUntil([&] { return session->isUnlocked().get() && !store->isLocked().get(); }));
    EXPECT_EQ(store->identities().get(), std::vector<FaceIdentity>{identityNamed("나", 1)});
    EXPECT_FALSE(session->errorMessage().get());
}

// ---- saving the password --------------------------------------------------------------

TEST_F(SessionControllerTest, SavingWhileClosedPromptsThenStores) {
    auto session = makeController();
    // While closed, saving prompts once, which also opens the session, and then stores the
    // password.
    EXPECT_EQ(run(session->savePassword(utf8("correct horse"))), std::optional<bool>(true));
    EXPECT_EQ(presence.calls(), 1u);
    EXPECT_TRUE(session->isUnlocked().get());
    EXPECT_TRUE(session->hasPassword().get());
    const SecureBytes loaded = allowBlocking(SecureCredentialManager::loadPassword);
    EXPECT_EQ(std::string(loaded.begin(), loaded.end()), "correct horse");
    EXPECT_EQ(keychain.item("encryptedPassword")->protection, ItemProtection::whenUnlockedThisDeviceOnly);
}

TEST_F(SessionControllerTest, AnEmptyPasswordWithTheSessionOpenIsRefusedWithoutAPrompt) {
    openSession();
    auto session = makeController();
    // An empty password is refused before any prompt, with no keyring write and nothing logged.
    EXPECT_EQ(run(session->savePassword(SecureBytes())), std::optional<bool>(false));
    EXPECT_EQ(session->errorMessage().get(), std::optional<std::string>("Password cannot be empty."));
    EXPECT_EQ(presence.calls(), 0u);
    EXPECT_FALSE(keychain.item("encryptedPassword"));
    EXPECT_TRUE(logMessages().empty());
}

TEST_F(SessionControllerTest, BlanksAreStoredAsTyped) {
    openSession();
    auto session = makeController();
    // Blank characters are not trimmed: the stored password is exactly the two spaces.
    EXPECT_EQ(run(session->savePassword(utf8("  "))), std::optional<bool>(true));
    const SecureBytes loaded = allowBlocking(SecureCredentialManager::loadPassword);
    EXPECT_EQ(std::string(loaded.begin(), loaded.end()), "  ");
}

TEST_F(SessionControllerTest, ACancelledPromptStoresNothing) {
    auto session = makeController();
    presence.queue(PresenceOutcome::cancelled);
    // A cancelled prompt stores nothing and shows the same message as a cancelled unlock.
    EXPECT_EQ(run(session->savePassword(utf8("pw"))), std::optional<bool>(false));
    EXPECT_EQ(session->errorMessage().get(), std::optional<std::string>("Authentication was cancelled or failed."));
    EXPECT_FALSE(keychain.item("encryptedPassword"));
}

TEST_F(SessionControllerTest, SavingTwiceLeavesOneItemWithTheSecondPassword) {
    openSession();
    auto session = makeController();
    run(session->savePassword(utf8("first")));
    run(session->savePassword(utf8("second")));
    // openSession only sets the key in memory, so the single item is the password, replaced by the
    // second save rather than added beside it.
    EXPECT_EQ(keychain.itemCount(), 1u);
    const SecureBytes loaded = allowBlocking(SecureCredentialManager::loadPassword);
    EXPECT_EQ(std::string(loaded.begin(), loaded.end()), "second");
}

TEST_F(SessionControllerTest, AKeyringFailureWhileSavingKeepsThePreviousPassword) {
    openSession();
    auto session = makeController();
    run(session->savePassword(utf8("first")));
    // The next keyring update fails with that status, and the message shows the raw number.
    keychain.script(Op::update, {-61});
    EXPECT_EQ(run(session->savePassword(utf8("second"))), std::optional<bool>(false));
    EXPECT_EQ(session->errorMessage().get(), std::optional<std::string>("Keyring error: OSStatus -61"));
    const SecureBytes loaded = allowBlocking(SecureCredentialManager::loadPassword);
    // The failed update left the first password readable.
    EXPECT_EQ(std::string(loaded.begin(), loaded.end()), "first");
}

// ---- deleting all data -----------------------------------------------------------------

TEST_F(SessionControllerTest, DeletingWithNothingStoredSucceeds) {
    auto session = makeController();
    // deleteAllData completes in the call itself, with no task to run, and succeeds even with
    // nothing stored.
    session->deleteAllData();
    EXPECT_FALSE(session->errorMessage().get());
    EXPECT_FALSE(session->isUnlocked().get());
    EXPECT_FALSE(session->hasPassword().get());
    EXPECT_EQ(logMessages(), std::vector<std::string>{"all data deleted"});
}

TEST_F(SessionControllerTest, DeletingRemovesEverythingInOrder) {
    auto session = makeController();
    run(session->savePassword(utf8("pw")));
    // Adding an identity writes the face file, so there is something on disk to delete.
    store->upsertIdentity(std::nullopt, "나", {testing::sampleWith(0.5f)}, testing::StubEmbedder());
    ASSERT_TRUE(fs::exists(faceFile()));

    // What the session looks like at each step, seen from the notification.
    std::vector<std::string> seen;
    // Records what the session looks like each time the session-changed notification fires during
    // the deletion.
    Subscription s = notificationHub().observe(SecureCredentialManager::sessionDidChange, [&] {
        seen.push_back(std::string("closed; password ") + (keychain.item("encryptedPassword") ? "left" : "gone") +
                       ", key " + (keychain.item("sessionKey") ? "left" : "gone") + ", faces " +
                       (store->identities().get().empty() ? "gone" : "left"));
    });
    // Forgets the calls made while setting up, so only the deletion's removals are listed.
    keychain.clearCalls();
    session->deleteAllData();

    std::vector<std::string> removed;
    for (const auto& call : keychain.calls()) {
        if (call.op == Op::remove) removed.push_back(call.account);
    }
    // The password item is removed before the key item.
    EXPECT_EQ(removed, (std::vector<std::string>{"encryptedPassword", "sessionKey"}));
    // Exactly one notification fires, after both items are gone but while the store still holds
    // the faces; the faces are cleared only after the session has closed.
    EXPECT_EQ(seen, std::vector<std::string>{"closed; password gone, key gone, faces left"});
    EXPECT_TRUE(store->identities().get().empty());
    EXPECT_FALSE(fs::exists(faceFile()));
    EXPECT_FALSE(session->isUnlocked().get());
    EXPECT_FALSE(session->hasPassword().get());
    EXPECT_EQ(logMessages().back(), "all data deleted");

    // As at first launch: the next unlock makes a new key.
    run(session->unlockSession());
    EXPECT_TRUE(session->isUnlocked().get());
}

TEST_F(SessionControllerTest, AFailureDeletingThePasswordStopsBeforeEverythingElse) {
    auto session = makeController();
    run(session->savePassword(utf8("pw")));
    store->upsertIdentity(std::nullopt, "나", {testing::sampleWith(0.5f)}, testing::StubEmbedder());
    // Gives that status a readable message, which the error text then uses instead of the raw
    // number.
    keychain.setMessage(KeychainStatus::interactionNotAllowed, "The keyring is locked.");
    keychain.script(Op::remove, {KeychainStatus::interactionNotAllowed});
    session->deleteAllData();

    EXPECT_EQ(session->errorMessage().get(), std::optional<std::string>("Keyring error: The keyring is locked."));
    EXPECT_EQ(logMessages().back(), "delete all failed: Keyring error: The keyring is locked.");
    // The first removal failed, so the key, the open session, the faces and the file are all still
    // there.
    EXPECT_TRUE(keychain.item("encryptedPassword"));
    EXPECT_TRUE(keychain.item("sessionKey"));
    EXPECT_TRUE(session->isUnlocked().get());
    EXPECT_EQ(store->identities().get().size(), 1u);
    EXPECT_TRUE(fs::exists(faceFile()));
}

TEST_F(SessionControllerTest, AFailureDeletingTheKeyLeavesTheKeyAndTheFaces) {
    auto session = makeController();
    run(session->savePassword(utf8("pw")));
    store->upsertIdentity(std::nullopt, "나", {testing::sampleWith(0.5f)}, testing::StubEmbedder());
    // The password item goes (scripted answers change nothing, so it is removed
    // here first); then the key item's removal fails.
    allowBlocking([] { Keychain::deleteItem("encryptedPassword"); });
    // The first removal answers success and the key's removal fails with the scripted status.
    keychain.script(Op::remove, {KeychainStatus::success, -61});
    session->deleteAllData();
    EXPECT_EQ(session->errorMessage().get(), std::optional<std::string>("Keyring error: OSStatus -61"));
    EXPECT_TRUE(keychain.item("sessionKey"));
    EXPECT_TRUE(session->isUnlocked().get());
    // The password was already removed, so hasPassword is false, while the key, the session and
    // the face file stay.
    EXPECT_FALSE(session->hasPassword().get());
    EXPECT_TRUE(fs::exists(faceFile()));
}

TEST_F(SessionControllerTest, AnEarlierErrorStaysAfterASuccessfulDeletion) {
    auto session = makeController();
    presence.queue(PresenceOutcome::failed);
    run(session->unlockSession());
    ASSERT_TRUE(session->errorMessage().get());
    session->deleteAllData();
    // A successful deletion does not clear an error left by an earlier action.
    EXPECT_EQ(session->errorMessage().get(), std::optional<std::string>("Authentication was cancelled or failed."));
}

// ---- nothing secret in the log -----------------------------------------------------------

TEST_F(SessionControllerTest, AFullCycleLogsNothingSecret) {
    const std::string password = "Sekr1t-비밀-password";
    auto session = makeController();
    run(session->savePassword(utf8(password)));  // first launch: makes the key, stores the password
    SecureCredentialManager::setSessionKey(std::nullopt);
    // Mirrors the now closed session before the next unlock.
    session->refresh();
    presence.queue(PresenceOutcome::cancelled);
    run(session->unlockSession());               // a cancelled unlock (logged)
    run(session->unlockSession());               // and a good one
    const SecureBytes loaded = allowBlocking(SecureCredentialManager::loadPassword);
    ASSERT_EQ(std::string(loaded.begin(), loaded.end()), password);
    // Only the first removal fails, so the first deletion fails and the second succeeds.
    keychain.script(Op::remove, {-61});
    session->deleteAllData();                    // a failed deletion (logged)
    session->deleteAllData();                    // and a good one (logged)

    const std::string text = logText();
    EXPECT_NE(text.find("session unlock failed: "), std::string::npos);
    EXPECT_NE(text.find("delete all failed: "), std::string::npos);
    EXPECT_NE(text.find("all data deleted"), std::string::npos);
    // Neither the whole password nor a piece of it may appear anywhere in the log.
    EXPECT_EQ(text.find(password), std::string::npos);
    EXPECT_EQ(text.find("Sekr1t"), std::string::npos);
    // The console echo must hold exactly the same text as the log file.
    EXPECT_EQ(log.consoleText(), text);  // the echo carries the same lines
}

}  // namespace
}  // namespace orvanta
