// The injection step: its three checks, the typing on the background job with
// the still-valid test, every status text and log line, and the password
// buffer wiped on every path.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <string>

#include "unlock/coordinator_fixture.h"
#include "unlock/injection_skipped.h"
#include "unlock/keystroke_error.h"
#include "unlock/password_typing.h"

namespace orvanta::testing {
namespace {

class PasswordInjectionTest : public CoordinatorTest {
protected:
    // A coordinator ready to type: trusted, session open, password stored, screen locked.
    std::shared_ptr<UnlockCoordinator> ready() {
        accessibility.setTrusted(true);
        openSession();
        storePassword("hunter2");
        sessionEvents.setScreenLocked(true);
        auto coordinator = makeCoordinator();
        // newLog then returns only lines written after the setup.
        markLog();
        return coordinator;
    }

    // Starts the step for the coordinator's current generation; the answer lands in `answer`.
    void inject(const std::shared_ptr<UnlockCoordinator>& coordinator) {
        // Cleared so a previous call's answer cannot satisfy the next expectation.
        answer.reset();
        // The lambda captures nothing. The coordinator, generation and output pointer are
        // coroutine parameters, copied into the coroutine frame, so they outlive this temporary
        // lambda.
        spawn([](std::shared_ptr<UnlockCoordinator> c, std::int64_t generation,
                 std::optional<bool>* out) -> Task<void> {
            auto step = UnlockCoordinatorTestAccess::injectPassword(std::move(c), generation);
            *out = co_await std::move(step);
        }(coordinator, coordinator->scanGeneration().get(), &answer));
        // This runs the UI part of the step only. When the checks pass, the answer stays empty
        // until finishTyping runs the background job.
        runtime.ui.runUntilIdle();
    }

    // The job is run first, then the UI continuation that stores the answer and the status text.
    void finishTyping() {
        runtime.background.runAll();
        runtime.ui.runUntilIdle();
    }

    std::optional<bool> answer;
};

struct CheckCase {
    std::string name;
    // Breaks exactly one of the conditions ready() set up.
    std::function<void(PasswordInjectionTest&)> spoil;
    std::string status;
    std::string logLine;
};

// The using-declarations make these protected members public here. The spoil lambdas, which are
// not members, reach them by casting the fixture to this class.
class InjectionCheckTest : public PasswordInjectionTest, public ::testing::WithParamInterface<CheckCase> {
public:
    using PasswordInjectionTest::accessibility;
    using PasswordInjectionTest::sessionEvents;
};

// The keychain's call list is cleared after ready(), so only reads made by the injection show. No
// keychain call and no background job prove the failed check stopped on the UI thread before the
// password was read.
TEST_P(InjectionCheckTest, AFailedCheckOnTheUserInterfaceThreadStopsBeforeThePasswordIsRead) {
    auto coordinator = ready();
    GetParam().spoil(*this);
    keychain.clearCalls();
    inject(coordinator);
    EXPECT_EQ(answer, std::optional<bool>(false));
    EXPECT_EQ(runtime.background.pending(), 0u);
    EXPECT_TRUE(keychain.calls().empty());
    EXPECT_EQ(coordinator->statusMessage().get(), GetParam().status);
    EXPECT_EQ(newLog(), std::vector<std::string>{GetParam().logLine});
    EXPECT_TRUE(keyboard.posted().empty());
}

// SessionClosed clears the static session key rather than touching the fixture.
INSTANTIATE_TEST_SUITE_P(
    Checks, InjectionCheckTest,
    ::testing::Values(
        CheckCase{"NotTrusted", [](PasswordInjectionTest& t) { static_cast<InjectionCheckTest&>(t).accessibility.setTrusted(false); },
                  "키보드 입력 권한이 없어 비밀번호를 입력할 수 없습니다.", "inject skipped: accessibility not trusted"},
        CheckCase{"SessionClosed", [](PasswordInjectionTest&) { SecureCredentialManager::setSessionKey(std::nullopt); },
                  "세션이 잠겨 있습니다.", "inject skipped: session locked"},
        CheckCase{"ScreenNotLocked",
                  [](PasswordInjectionTest& t) { static_cast<InjectionCheckTest&>(t).sessionEvents.setScreenLocked(false); },
                  "건너뜀: 화면이 실제로는 잠겨 있지 않습니다.", "inject skipped: screen not actually locked"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// The step waits on exactly one background job. On success the status text stays at the idle text.
TEST_F(PasswordInjectionTest, ThePasswordIsTypedOnTheBackgroundJobAndTheStatusTextIsLeftAlone) {
    auto coordinator = ready();
    inject(coordinator);
    EXPECT_FALSE(answer.has_value());  // waits for the typing job
    ASSERT_EQ(runtime.background.pending(), 1u);
    finishTyping();
    EXPECT_EQ(answer, std::optional<bool>(true));
    EXPECT_EQ(keyboard.textPosted(), u"hunter2");
    EXPECT_EQ(newLog(), std::vector<std::string>{"password injected"});
    EXPECT_EQ(coordinator->statusMessage().get(), UnlockCoordinator::idleStatus);
}

// With the Caps Lock state unknown, the text is still typed, but the step answers false.
TEST_F(PasswordInjectionTest, APasswordTypedWithoutReturnAsksForEnterAndIsNoUnlock) {
    auto coordinator = ready();
    keyboard.setLockStateKnown(false);  // the virtual keyboard could not read Caps Lock
    inject(coordinator);
    finishTyping();
    EXPECT_EQ(answer, std::optional<bool>(false));
    EXPECT_EQ(keyboard.textPosted(), u"hunter2");
    EXPECT_EQ(keyboard.posted().back().key, KeyboardKey::textCarrier);  // no Return after the text
    EXPECT_EQ(newLog(), std::vector<std::string>{"password injected without Return: Caps Lock state unknown"});
    const std::string status = coordinator->statusMessage().get();
    EXPECT_EQ(status, "입력 완료: Caps Lock 상태를 알 수 없어 Enter는 누르지 않았습니다. 확인한 뒤 Enter 키를 눌러 주세요.");
    // None of the words the panel's failure line keys on.
    for (const char* word : {"사진", "감지되지", "인식하지", "권한"}) {
        EXPECT_EQ(status.find(word), std::string::npos) << word;
    }
}

// One coordinator serves all cases. Each iteration re-locks the screen and marks the log. The
// spoil runs after the UI checks passed but before the job, so only the job's own still-valid test
// or the keyboard can stop the typing.
TEST_F(PasswordInjectionTest, EachFailureOfTheTypingJobEndsInItsStatusTextAndLogLine) {
    struct Case {
        std::string name;
        std::function<void(UnlockCoordinator&)> spoil;  // after the checks, before the job runs
        std::string status;
        std::string logLine;
    };
    // The expected texts reuse the error's own description instead of repeating it.
    const std::string keyEventError = KeystrokeError(KeystrokeError::Kind::eventCreationFailed).what();
    const std::vector<Case> cases = {
        {"cancelled before typing", [](UnlockCoordinator& c) { c.cancelScan(); },
         "건너뜀: 입력 직전에 조건이 바뀌었습니다 (해제됨·세션 잠김·스캔 취소).",
         "inject skipped: invalidated before typing"},
        {"unlocked before typing", [this](UnlockCoordinator&) { sessionEvents.setScreenLocked(false); },
         "건너뜀: 입력 직전에 조건이 바뀌었습니다 (해제됨·세션 잠김·스캔 취소).",
         "inject skipped: invalidated before typing"},
        {"no key events", [this](UnlockCoordinator&) { keyboard.failCreationAt(1); }, "입력 실패: " + keyEventError,
         "inject failed: " + keyEventError},
    };
    auto coordinator = ready();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sessionEvents.setScreenLocked(true);
        markLog();
        inject(coordinator);
        c.spoil(*coordinator);
        finishTyping();
        EXPECT_EQ(answer, std::optional<bool>(false));
        EXPECT_EQ(coordinator->statusMessage().get(), c.status);
        EXPECT_EQ(newLog(), std::vector<std::string>{c.logLine});
        EXPECT_TRUE(keyboard.textPosted().empty());
    }
}

// rfind at position 0 tests for the prefix. The log line must carry the same description as the
// status text.
TEST_F(PasswordInjectionTest, APasswordThatCannotBeOpenedIsReportedWithItsDescription) {
    auto coordinator = ready();
    crypto.failOpening = true;
    inject(coordinator);
    finishTyping();
    EXPECT_EQ(answer, std::optional<bool>(false));
    const std::string status = coordinator->statusMessage().get();
    ASSERT_EQ(status.rfind("입력 실패: ", 0), 0u) << status;
    const std::string description = status.substr(std::string("입력 실패: ").size());
    EXPECT_FALSE(description.empty());
    EXPECT_EQ(newLog(), std::vector<std::string>{"inject failed: " + description});
}

// A fresh, never-started monitor over the same session events is enough, because validity is read
// from the session query, not from observed events. Generation 0 is current after ready(), and 1
// is not.
TEST_F(PasswordInjectionTest, TheStillValidTestFollowsTheGenerationTheSessionAndTheScreen) {
    auto coordinator = ready();
    const LockedValue<std::int64_t>& live = coordinator->liveGeneration();
    const auto monitor = LockMonitor::create(sessionEvents);
    EXPECT_TRUE(UnlockCoordinator::injectionStillValid(live, *monitor, 0));
    EXPECT_FALSE(UnlockCoordinator::injectionStillValid(live, *monitor, 1));
    sessionEvents.setScreenLocked(false);
    EXPECT_FALSE(UnlockCoordinator::injectionStillValid(live, *monitor, 0));
    sessionEvents.setScreenLocked(true);
    SecureCredentialManager::setSessionKey(std::nullopt);
    EXPECT_FALSE(UnlockCoordinator::injectionStillValid(live, *monitor, 0));
}

// The buffer handed to the typing is all zeros afterwards, whichever way the typing ended.
TEST_F(PasswordInjectionTest, TheTypedBufferIsWipedOnEveryPath) {
    struct Case {
        std::string name;
        // Answers are used one per call. Once the list runs out, every answer is false.
        std::vector<bool> answers;  // the still-valid test's answers in turn (then no)
        std::u16string typed;
        bool skipped;
        std::optional<KeystrokeError::Kind> error;
    };
    accessibility.setTrusted(true);
    const std::vector<Case> cases = {
        {"typed", {true, true, true, true}, u"secret", false, std::nullopt},
        {"invalid before typing", {}, u"", true, std::nullopt},
        {"aborted after clearing", {true, true}, u"", false, KeystrokeError::Kind::aborted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKeyboardEventPoster poster;
        // The buffer keeps its six bytes afterwards, all zero, so the wipe overwrites in place
        // rather than emptying it.
        SecureBytes password{'s', 'e', 'c', 'r', 'e', 't'};
        std::size_t asked = 0;
        // `asked` advances only while answers remain; the && stops before indexing past the end.
        const auto stillValid = [&] { return asked < c.answers.size() && c.answers[asked++]; };
        bool skipped = false;
        std::optional<KeystrokeError::Kind> error;
        // get() rethrows on this thread whatever the async thread threw, so the catches below see
        // it.
        try {
            // On a thread of its own, as the application types in the background.
            std::async(std::launch::async, [&] { typePasswordWiping(password, {accessibility, &poster}, stillValid); }).get();
        } catch (InjectionSkipped) {
            skipped = true;
        } catch (const KeystrokeError& e) {
            error = e.kind();
        }
        EXPECT_EQ(skipped, c.skipped);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(poster.textPosted(), c.typed);
        ASSERT_EQ(password.size(), 6u);
        EXPECT_EQ(password, SecureBytes(6, 0));
    }
}

}  // namespace
}  // namespace orvanta::testing
