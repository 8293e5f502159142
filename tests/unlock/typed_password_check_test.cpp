// After a typed password and its Return the screen has five seconds, on the
// executor's clock, to open; one that stays locked holds typing until the
// password is saved again or deleted, through unlocks by hand and restarts.
// Driven by the lock monitor's events from the fake session.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "runtime/scoped_blocking_call.h"
#include "security/session_controller.h"
#include "unlock/coordinator_fixture.h"

namespace orvanta::testing {
namespace {

const std::string rejectedLine =
    "password rejected: screen still locked 5 s after the password and Return; typing held until the password is "
    "saved again";
const std::string skippedLine = "trigger skipped: stored password rejected; save the password again";

class TypedPasswordCheckTest : public CoordinatorTest {
protected:
    // An enabled coordinator with everything staged, trusted to type, the screen locked.
    std::shared_ptr<UnlockCoordinator> ready() {
        accessibility.setTrusted(true);
        stageEverything();
        sessionEvents.setScreenLocked(true);
        auto coordinator = makeCoordinator();
        coordinator->setIsEnabled(true);
        markLog();
        return coordinator;
    }

    // Runs the injection step for the current generation to its end; its answer.
    std::optional<bool> typePassword(const std::shared_ptr<UnlockCoordinator>& coordinator,
                                     const std::function<void()>& beforeTyping = [] {}) {
        std::optional<bool> answer;
        spawn([](std::shared_ptr<UnlockCoordinator> c, std::int64_t generation,
                 std::optional<bool>* out) -> Task<void> {
            auto step = UnlockCoordinatorTestAccess::injectPassword(std::move(c), generation);
            *out = co_await std::move(step);
        }(coordinator, coordinator->scanGeneration().get(), &answer));
        runtime.ui.runUntilIdle();
        beforeTyping();
        runtime.background.runAll();
        runtime.ui.runUntilIdle();
        return answer;
    }

    std::size_t returnsPressed() const {
        const auto posted = keyboard.posted();
        return static_cast<std::size_t>(std::count_if(posted.begin(), posted.end(), [](const auto& r) {
            return r.key == KeyboardKey::returnKey && r.keyDown;
        }));
    }

    // A wake of the locked machine, followed long enough for an arming and its scan to start.
    void wake() {
        deliver(SessionEvent::didWake, true);
        runtime.ui.advance(300ms + 250ms);
    }

    // A typed password that the screen did not take: typing is held from then on.
    std::shared_ptr<UnlockCoordinator> rejected() {
        auto coordinator = ready();
        EXPECT_EQ(typePassword(coordinator), std::optional<bool>(true));
        runtime.ui.advance(5s);
        EXPECT_TRUE(coordinator->storedPasswordRejected().get());
        return coordinator;
    }

    // The user opens the screen by hand, later locks it again.
    void unlockByHandAndLockAgain() {
        deliver(SessionEvent::screenUnlocked, false);
        runtime.ui.advance(3s);
        deliver(SessionEvent::screenLocked, true);
        runtime.ui.advance(3s);
    }

    // Ends `coordinator` as the end of the process would and makes a new one
    // over the same settings store and keyring, its session opened again.
    std::shared_ptr<UnlockCoordinator> restart(std::shared_ptr<UnlockCoordinator> coordinator) {
        coordinator.reset();
        UnlockCoordinator::resetCurrentForTesting();
        runtime.ui.runUntilIdle();
        markLog();
        auto again = makeCoordinator();
        openSession();
        return again;
    }

    // Saves a password as the password window does; whether it was stored.
    std::optional<bool> savePassword(const std::shared_ptr<SessionController>& session) {
        std::optional<bool> stored;
        spawn([](std::shared_ptr<SessionController> s, std::optional<bool>* out) -> Task<void> {
            auto save = s->savePassword(SecureBytes{'n', 'e', 'w', 'p', 'w'});
            *out = co_await std::move(save);
        }(session, &stored));
        runtime.ui.runUntilIdle();
        return stored;
    }

    bool holdIsStored() const {
        ScopedAllowBlocking allow("the test reads the stored hold itself");
        return defaults.boolean(AppSettings::storedPasswordRejectedKey);
    }
};

TEST_F(TypedPasswordCheckTest, AScreenStillLockedFiveSecondsAfterReturnHoldsTyping) {
    auto coordinator = ready();
    ASSERT_EQ(typePassword(coordinator), std::optional<bool>(true));
    ASSERT_EQ(returnsPressed(), 1u);

    runtime.ui.advance(4999ms);
    EXPECT_FALSE(coordinator->storedPasswordRejected().get());
    EXPECT_EQ(logCount("password rejected"), 0u);
    runtime.ui.advance(1ms);
    EXPECT_TRUE(coordinator->storedPasswordRejected().get());
    EXPECT_EQ(coordinator->statusMessage().get(), UnlockCoordinator::storedPasswordRejectedStatus);
    EXPECT_EQ(coordinator->lastAttemptSucceeded().get(), std::optional<bool>(false)) << "the panel shows no opening";
    EXPECT_EQ(newLog(), (std::vector<std::string>{"password injected", rejectedLine}));
    EXPECT_TRUE(holdIsStored());

    // The next wakes arm nothing, type nothing, and say why.
    for (int i = 0; i < 2; ++i) {
        runtime.ui.advance(3s);
        markLog();
        wake();
        EXPECT_EQ(logCount("armed on"), 0u);
        EXPECT_EQ(logCount(skippedLine), 1u);
        EXPECT_FALSE(coordinator->scanTask().get().has_value());
        EXPECT_EQ(coordinator->statusMessage().get(), UnlockCoordinator::storedPasswordRejectedStatus);
    }
    // Nor does a scan that reaches the typing step all the same.
    markLog();
    EXPECT_EQ(typePassword(coordinator), std::optional<bool>(false));
    EXPECT_EQ(returnsPressed(), 1u);
    EXPECT_EQ(keyboard.textPosted(), u"hunter2");
    EXPECT_EQ(newLog(), std::vector<std::string>{"inject skipped: the password typed last has not opened the screen"});
    EXPECT_EQ(logCount("password rejected"), 0u) << "judged once";
}

// Opening the screen by hand does not make the stored password right: the
// next lock and wake still type nothing, and say so.
TEST_F(TypedPasswordCheckTest, TheHoldOutlivesAnUnlockByHand) {
    auto coordinator = rejected();
    unlockByHandAndLockAgain();
    EXPECT_TRUE(coordinator->storedPasswordRejected().get());
    EXPECT_TRUE(holdIsStored());

    // A wake with the session closed says that first; once it is open again,
    // the next wake sets the hold's status again.
    SecureCredentialManager::setSessionKey(std::nullopt);
    markLog();
    wake();
    EXPECT_NE(coordinator->statusMessage().get(), UnlockCoordinator::storedPasswordRejectedStatus);
    openSession();
    runtime.ui.advance(3s);
    markLog();
    wake();
    EXPECT_EQ(logCount(skippedLine), 1u);
    EXPECT_EQ(logCount("armed on"), 0u);
    EXPECT_FALSE(coordinator->scanTask().get().has_value());
    EXPECT_EQ(coordinator->statusMessage().get(), UnlockCoordinator::storedPasswordRejectedStatus);
    EXPECT_EQ(returnsPressed(), 1u);
    EXPECT_EQ(keyboard.textPosted(), u"hunter2");
}

// A new start of Orvanta finds the hold where the last one left it, until the
// password is saved again; the release is kept as well.
TEST_F(TypedPasswordCheckTest, TheHoldOutlivesARestartUntilThePasswordIsSavedAgain) {
    auto coordinator = restart(rejected());
    EXPECT_TRUE(coordinator->storedPasswordRejected().get());
    EXPECT_EQ(coordinator->statusMessage().get(), UnlockCoordinator::storedPasswordRejectedStatus);
    EXPECT_EQ(logCount("typing held: the stored password did not open the screen; save the password again"), 1u);

    unlockByHandAndLockAgain();
    markLog();
    wake();
    EXPECT_EQ(logCount(skippedLine), 1u);
    EXPECT_EQ(logCount("armed on"), 0u);
    EXPECT_EQ(returnsPressed(), 1u);

    ASSERT_EQ(savePassword(SessionController::create(accessibility)), std::optional<bool>(true));
    EXPECT_FALSE(coordinator->storedPasswordRejected().get());
    EXPECT_FALSE(holdIsStored());
    EXPECT_EQ(coordinator->statusMessage().get(), UnlockCoordinator::idleStatus);
    runtime.ui.advance(3s);
    markLog();
    wake();
    EXPECT_EQ(logCount("armed on"), 1u);
    EXPECT_EQ(logCount(skippedLine), 0u);

    coordinator = restart(std::move(coordinator));
    EXPECT_FALSE(coordinator->storedPasswordRejected().get());
    EXPECT_EQ(coordinator->statusMessage().get(), UnlockCoordinator::idleStatus);
    EXPECT_EQ(logCount("typing held"), 0u);
}

// Deleting all data deletes the password the hold was about: it goes too,
// in memory and in the settings store.
TEST_F(TypedPasswordCheckTest, DeletingAllDataReleasesTheHold) {
    auto coordinator = rejected();
    auto session = SessionController::create(accessibility);
    session->deleteAllData();
    runtime.ui.runUntilIdle();
    EXPECT_FALSE(coordinator->storedPasswordRejected().get());
    EXPECT_FALSE(holdIsStored());
    EXPECT_EQ(coordinator->statusMessage().get(), UnlockCoordinator::idleStatus);
    coordinator = restart(std::move(coordinator));
    EXPECT_FALSE(coordinator->storedPasswordRejected().get());
}

// The end of a hold is logged with its cause; a save or a deletion that ends
// no hold logs nothing of the kind.
TEST_F(TypedPasswordCheckTest, TheEndOfAHoldIsLoggedWithItsCause) {
    struct Case {
        std::string name;
        bool held;
        std::function<void()> release;
        std::vector<std::string> expected;
    };
    const auto save = [this] {
        ASSERT_EQ(savePassword(SessionController::create(accessibility)), std::optional<bool>(true));
    };
    const auto deleteAll = [this] {
        SessionController::create(accessibility)->deleteAllData();
        runtime.ui.runUntilIdle();
    };
    const std::vector<Case> cases = {
        {"saved again", true, save, {"typing resumed: the password was saved again"}},
        {"all data deleted", true, deleteAll, {"all data deleted", "typing resumed: all data deleted"}},
        {"saved with no hold", false, save, {}},
        {"deleted with no hold", false, deleteAll, {"all data deleted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto coordinator = c.held ? rejected() : ready();
        runtime.ui.advance(1s);
        markLog();
        c.release();
        EXPECT_FALSE(coordinator->storedPasswordRejected().get());
        EXPECT_EQ(newLog(), c.expected);
        // Once more: no hold is left to end.
        markLog();
        c.release();
        EXPECT_EQ(logCount("typing resumed"), 0u);
        coordinator.reset();
        UnlockCoordinator::resetCurrentForTesting();
        runtime.ui.runUntilIdle();
    }
}

TEST_F(TypedPasswordCheckTest, AScreenThatOpensWithinFiveSecondsHoldsNothing) {
    struct Case {
        std::string name;
        std::function<void()> afterReturn;
    };
    const std::vector<Case> cases = {
        {"unlocked after one second",
         [this] {
             runtime.ui.advance(1s);
             deliver(SessionEvent::screenUnlocked, false);
         }},
        {"unlocked, then locked again before the five seconds",
         [this] {
             runtime.ui.advance(1s);
             deliver(SessionEvent::screenUnlocked, false);
             runtime.ui.advance(1s);
             deliver(SessionEvent::screenLocked, true);
         }},
        {"the session says unlocked before its event arrives",
         [this] {
             runtime.ui.advance(4s);
             sessionEvents.setScreenLocked(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto coordinator = ready();
        ASSERT_EQ(typePassword(coordinator), std::optional<bool>(true));
        c.afterReturn();
        runtime.ui.advance(10s);
        EXPECT_FALSE(coordinator->storedPasswordRejected().get());
        EXPECT_EQ(logCount("password rejected"), 0u);
        EXPECT_NE(coordinator->statusMessage().get(), UnlockCoordinator::storedPasswordRejectedStatus);
    }
}

// Only a password that was typed in full and sent with Return is judged.
TEST_F(TypedPasswordCheckTest, TypingThatEndsBeforeReturnIsNeverTakenForAWrongPassword) {
    struct Case {
        std::string name;
        std::function<void(UnlockCoordinator&)> spoil;  // after the checks, before the typing job runs
    };
    const std::vector<Case> cases = {
        {"scan cancelled before typing", [](UnlockCoordinator& c) { c.cancelScan(); }},
        {"no key events", [this](UnlockCoordinator&) { keyboard.failCreationAt(1); }},
        {"session closed mid-typing",
         [this](UnlockCoordinator&) {
             keyboard.setAfterPost([](const FakeKeyboardEventPoster::Record& r) {
                 if (!r.text.empty()) SecureCredentialManager::setSessionKey(std::nullopt);
             });
         }},
        {"typed in full but Return left to the user (Caps Lock unknown)",
         [this](UnlockCoordinator&) { keyboard.setLockStateKnown(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto coordinator = ready();
        EXPECT_EQ(typePassword(coordinator, [&] { c.spoil(*coordinator); }), std::optional<bool>(false));
        EXPECT_EQ(returnsPressed(), 0u);
        keyboard.setAfterPost(nullptr);
        keyboard.failCreationAt(0);
        keyboard.setLockStateKnown(true);
        openSession();
        runtime.ui.advance(10s);
        EXPECT_FALSE(coordinator->storedPasswordRejected().get());
        EXPECT_EQ(logCount("password rejected"), 0u);
    }
}

TEST_F(TypedPasswordCheckTest, WhileTheFiveSecondsRunNoOtherScanTypes) {
    auto coordinator = ready();
    ASSERT_EQ(typePassword(coordinator), std::optional<bool>(true));
    runtime.ui.advance(2500ms);  // past the re-arm debounce of any earlier arming
    wake();
    EXPECT_EQ(logCount("armed on"), 0u);
    markLog();
    EXPECT_EQ(typePassword(coordinator), std::optional<bool>(false));
    EXPECT_EQ(returnsPressed(), 1u);
    EXPECT_EQ(newLog(), std::vector<std::string>{"inject skipped: the password typed last has not opened the screen"});
}

TEST_F(TypedPasswordCheckTest, SavingThePasswordAgainReleasesTheHold) {
    auto coordinator = ready();
    ASSERT_EQ(typePassword(coordinator), std::optional<bool>(true));
    runtime.ui.advance(5s);
    ASSERT_TRUE(coordinator->storedPasswordRejected().get());

    ASSERT_EQ(savePassword(SessionController::create(accessibility)), std::optional<bool>(true));
    EXPECT_FALSE(coordinator->storedPasswordRejected().get());
    EXPECT_FALSE(holdIsStored());
    EXPECT_EQ(coordinator->statusMessage().get(), UnlockCoordinator::idleStatus);

    runtime.ui.advance(3s);
    markLog();
    wake();
    EXPECT_EQ(logCount("armed on"), 1u);
}

}  // namespace
}  // namespace orvanta::testing
