// After a typed password and its Return the screen has five seconds, on the
// executor's clock, to open; one that stays locked holds typing until the
// screen is unlocked by hand or the password is saved again. Driven by the
// lock monitor's events from the fake session.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "security/session_controller.h"
#include "unlock/coordinator_fixture.h"

namespace orvanta::testing {
namespace {

const std::string rejectedLine =
    "password rejected: screen still locked 5 s after the password and Return; typing held until the screen is "
    "unlocked by hand or the password is saved again";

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
};

TEST_F(TypedPasswordCheckTest, AScreenStillLockedFiveSecondsAfterReturnHoldsTypingUntilItIsUnlockedByHand) {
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

    // The next wakes arm nothing and type nothing.
    for (int i = 0; i < 2; ++i) {
        runtime.ui.advance(3s);
        wake();
        EXPECT_EQ(logCount("armed on"), 0u);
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

    // The user unlocks by hand: the next lock and wake type again.
    deliver(SessionEvent::screenUnlocked, false);
    runtime.ui.advance(300ms);
    EXPECT_FALSE(coordinator->storedPasswordRejected().get());
    deliver(SessionEvent::screenLocked, true);
    runtime.ui.advance(3s);
    markLog();
    wake();
    EXPECT_EQ(logCount("armed on"), 1u);
    EXPECT_TRUE(coordinator->scanTask().get().has_value());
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

    auto session = SessionController::create(accessibility);
    std::optional<bool> stored;
    spawn([](std::shared_ptr<SessionController> s, std::optional<bool>* out) -> Task<void> {
        auto save = s->savePassword(SecureBytes{'n', 'e', 'w', 'p', 'w'});
        *out = co_await std::move(save);
    }(session, &stored));
    runtime.ui.runUntilIdle();
    ASSERT_EQ(stored, std::optional<bool>(true));
    EXPECT_FALSE(coordinator->storedPasswordRejected().get());
    EXPECT_EQ(coordinator->statusMessage().get(), UnlockCoordinator::idleStatus);

    runtime.ui.advance(3s);
    markLog();
    wake();
    EXPECT_EQ(logCount("armed on"), 1u);
}

}  // namespace
}  // namespace orvanta::testing
