// The trigger on virtual time: the settle delay, every precondition with its
// status text, scan-on-lock, the two arm delays, the 2 s re-arm rule, unlock
// and sleep during the arm delay, and the lock-delay hint.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "unlock/coordinator_fixture.h"

namespace orvanta::testing {
namespace {

// Tests drive an UnlockCoordinator through session events on the fixture's virtual UI clock and
// check its log lines, flags, tasks, generations and status text. Each test builds a coordinator
// and calls markLog so only later log lines count. It then delivers events together with the
// current locked state and advances runtime.ui across the 300 ms evaluation delay and the arm
// delays: 250 ms after a wake and 1 s after a lock. Parameterized suites reuse the
// UnlockTriggerTest fixture for scan-on-lock on and off, each failed precondition, and an unlock
// or a sleep during the arm delay.
class UnlockTriggerTest : public CoordinatorTest {
protected:
    // An enabled coordinator with everything staged, after its creation's log.
    std::shared_ptr<UnlockCoordinator> armedReady(bool scanOnLock = false) {
        // Everything is staged before makeCoordinator, so the coordinator is created with all its
        // preconditions already met.
        stageEverything();
        auto coordinator = makeCoordinator();
        coordinator->setIsEnabled(true);
        coordinator->setScanOnLock(scanOnLock);
        // markLog comes after the two setters, so the lines they and creation write are excluded
        // from later newLog and logCount checks.
        markLog();
        return coordinator;
    }
    // A scan counts as started once scanTask holds a value; the arm task filling it is what each
    // test waits for.
    bool scanStarted(const UnlockCoordinator& coordinator) { return coordinator.scanTask().get().has_value(); }
};

TEST_F(UnlockTriggerTest, AWakeWithTheScreenLockedLogsTheEvaluationAfter300MsAndArmsA250MsScan) {
    auto coordinator = armedReady();
    deliver(SessionEvent::didWake, true);
    // Splitting the wait into 299 ms and then 1 ms pins the evaluation to exactly 300 ms after the
    // event.
    runtime.ui.advance(299ms);
    EXPECT_EQ(logCount("trigger event="), 0u);

    runtime.ui.advance(1ms);
    // The evaluation line reports armed=false because it is written before the arming it leads to.
    EXPECT_EQ(newLog(), (std::vector<std::string>{
                                  "trigger event=Optional(Orvanta.LockEventKind.wake) locked=true sleeping=false "
                                  "enabled=true armed=false",
                                  "armed on Optional(Orvanta.LockEventKind.wake)"}));
    EXPECT_TRUE(coordinator->hasArmedForCurrentLock().get());
    // The arming time is 300 ms after the wake, and the 2 s re-arm rule tested below measures from
    // it.
    EXPECT_EQ(coordinator->lastArmedAt().get(), runtime.ui.now());
    EXPECT_TRUE(coordinator->armTask().get().has_value());
    EXPECT_EQ(coordinator->statusMessage().get(), UnlockCoordinator::idleStatus);

    runtime.ui.advance(249ms);
    EXPECT_FALSE(scanStarted(*coordinator));
    // The generation is read before the scan fires: 250 ms after arming, the scan starts, the arm
    // task clears, and both scanGeneration and liveGeneration step up by one.
    const auto generation = coordinator->scanGeneration().get();
    runtime.ui.advance(1ms);
    EXPECT_TRUE(scanStarted(*coordinator));
    EXPECT_FALSE(coordinator->armTask().get().has_value());
    EXPECT_EQ(coordinator->scanGeneration().get(), generation + 1);
    EXPECT_EQ(coordinator->liveGeneration().get(), generation + 1);
}

// The bool parameter is the scan-on-lock setting that is passed to armedReady.
class ScanOnLockTest : public UnlockTriggerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ScanOnLockTest, ALockArmsOnlyWithScanOnLockAndThenWaitsOneSecond) {
    const bool scanOnLock = GetParam();
    auto coordinator = armedReady(scanOnLock);
    deliver(SessionEvent::screenLocked, true);
    // The lock is evaluated and logged either way, but it is armed only when scan-on-lock is on.
    runtime.ui.advance(300ms);
    EXPECT_EQ(logCount("trigger event=Optional(Orvanta.LockEventKind.screenLocked) locked=true"), 1u);
    EXPECT_EQ(logCount("armed on Optional(Orvanta.LockEventKind.screenLocked)"), scanOnLock ? 1u : 0u);
    EXPECT_EQ(coordinator->hasArmedForCurrentLock().get(), scanOnLock);
    // A lock's arm delay is 1 s, so 999 ms then 1 ms shows that the scan starts exactly at the
    // second.
    runtime.ui.advance(999ms);
    EXPECT_FALSE(scanStarted(*coordinator));
    runtime.ui.advance(1ms);
    EXPECT_EQ(scanStarted(*coordinator), scanOnLock);

    // A wake of the still locked machine later arms either way, 250 ms after its evaluation.
    coordinator->cancelScan();
    // Arming was at 300 ms; the wake is evaluated at 300+1000+3000+300 = 4600 ms, which is 4.3 s
    // later and well past the 2 s window, so a kept flag cannot block it.
    runtime.ui.advance(3s);
    deliver(SessionEvent::didWake, true);
    runtime.ui.advance(300ms + 250ms);
    EXPECT_TRUE(scanStarted(*coordinator));
}

INSTANTIATE_TEST_SUITE_P(ScanOnLock, ScanOnLockTest, ::testing::Bool());

// name becomes the test suffix, stage sets up fixture state before the coordinator exists, status
// is the expected statusMessage, and logsSessionLocked says whether the session-locked skip line
// is expected.
struct PreconditionCase {
    std::string name;
    std::function<void(CoordinatorTest&)> stage;
    std::string status;
    bool logsSessionLocked;
};

class PreconditionTest : public UnlockTriggerTest, public ::testing::WithParamInterface<PreconditionCase> {};

TEST_P(PreconditionTest, AFailedPreconditionSetsItsStatusTextAndArmsNothing) {
    const PreconditionCase& c = GetParam();
    // Unlike armedReady, staging here runs only the case's own setup, so exactly one precondition
    // is missing when the coordinator is made.
    c.stage(*this);
    auto coordinator = makeCoordinator();
    coordinator->setIsEnabled(true);
    markLog();

    deliver(SessionEvent::didWake, true);
    runtime.ui.advance(300ms);
    EXPECT_EQ(coordinator->statusMessage().get(), c.status);
    EXPECT_FALSE(coordinator->hasArmedForCurrentLock().get());
    EXPECT_FALSE(coordinator->armTask().get().has_value());
    // Only the closed-session case writes a skip line; the other cases show the failure through
    // the status text alone.
    EXPECT_EQ(logCount("trigger skipped: session locked"), c.logsSessionLocked ? 1u : 0u);
    EXPECT_EQ(logCount("armed on"), 0u);

    // Nothing is retried until the next event, which evaluates again.
    deliver(SessionEvent::didWake, true);
    runtime.ui.advance(300ms);
    // The second wake gets its own evaluation, so both counts double and the failure is reported
    // again, not cached.
    EXPECT_EQ(logCount("trigger event="), 2u);
    EXPECT_EQ(logCount("trigger skipped: session locked"), c.logsSessionLocked ? 2u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Preconditions, PreconditionTest,
    ::testing::Values(
        PreconditionCase{"NoPipeline", [](CoordinatorTest& t) {
             // The model load failure is set before staging, so a complete staging still leaves no
             // pipeline.
             t.modelRuntime.loadFailure = "broken model";
             t.stageEverything();
         }, "얼굴 인식 모델을 불러오지 못했습니다.", false},
        PreconditionCase{"SessionClosed", [](CoordinatorTest& t) {
             t.stageEverything();
             // The session key is cleared after staging, so every other precondition holds.
             SecureCredentialManager::setSessionKey(std::nullopt);
         }, "오르반은 켜져 있지만 세션이 잠겨 있습니다 — 메뉴에서 한 번 인증해 주세요.", true},
        PreconditionCase{"NoPassword", [](CoordinatorTest& t) {
             // The session is opened and a face is enrolled, but no password is stored.
             t.openSession();
             t.enroll();
         }, "저장된 비밀번호가 없습니다.", false},
        PreconditionCase{"NoFace", [](CoordinatorTest& t) {
             t.openSession();
             t.storePassword("pw");
         }, "등록된 얼굴이 없습니다.", false},
        PreconditionCase{"FacesOfAnotherModel", [](CoordinatorTest& t) {
             t.openSession();
             t.storePassword("pw");
             // A face is enrolled under another model tag, so faces exist but do not match the
             // running model.
             t.enroll("arcface-2019");
         }, "이 버전에서는 얼굴을 한 번 다시 등록해야 합니다.", false}),
    [](const ::testing::TestParamInfo<PreconditionCase>& info) { return info.param.name; });

TEST_F(UnlockTriggerTest, AWakeWithin2SOfTheArmingKeepsTheFlagAndArmsNothingOneAfter2SArmsAgain) {
    auto coordinator = armedReady();
    deliver(SessionEvent::didWake, true);
    runtime.ui.advance(300ms);
    ASSERT_EQ(logCount("armed on"), 1u);
    coordinator->cancelScan();  // from the panel: the flag stays
    EXPECT_TRUE(coordinator->hasArmedForCurrentLock().get());

    // Arming was at 300 ms; this wake arrives at 1700 ms and is evaluated at 2000 ms, which is 1.7
    // s after arming, so the flag blocks a second arm.
    runtime.ui.advance(1400ms);  // the next wake is evaluated 1.7 s after the arming
    deliver(SessionEvent::screensWoke, true);
    runtime.ui.advance(300ms);
    EXPECT_EQ(logCount("armed on"), 1u);
    EXPECT_TRUE(coordinator->hasArmedForCurrentLock().get());

    runtime.ui.advance(0ms);
    // Evaluated at 2300 ms, exactly 2.0 s after arming, this wake arms again, which shows that the
    // 2 s boundary is inclusive.
    deliver(SessionEvent::screensWoke, true);  // evaluated 2.0 s after the arming
    runtime.ui.advance(300ms);
    EXPECT_EQ(logCount("armed on"), 2u);
    EXPECT_TRUE(coordinator->hasArmedForCurrentLock().get());
}

class DisarmTest : public UnlockTriggerTest, public ::testing::WithParamInterface<SessionEvent> {};

TEST_P(DisarmTest, AnUnlockOrASleepDuringTheArmDelayDisarmsAndNoScanStarts) {
    {
        const SessionEvent event = GetParam();
        // Scan-on-lock is on so that the lock arms with its 1 s delay, leaving room to interrupt
        // it.
        auto coordinator = armedReady(true);
        deliver(SessionEvent::screenLocked, true);
        runtime.ui.advance(300ms);
        ASSERT_TRUE(coordinator->armTask().get().has_value());
        const TaskHandle arm = *coordinator->armTask().get();
        const auto generation = coordinator->scanGeneration().get();

        // At 800 ms the arm task is 500 ms into its 1 s delay.
        runtime.ui.advance(500ms);
        deliver(event, event == SessionEvent::willSleep);  // a sleeping machine still reads locked
        EXPECT_TRUE(arm.isCancelled());
        EXPECT_FALSE(coordinator->armTask().get().has_value());
        EXPECT_FALSE(coordinator->hasArmedForCurrentLock().get());
        // Disarming also bumps scanGeneration, as a cancel does.
        EXPECT_EQ(coordinator->scanGeneration().get(), generation + 1);
        // Two more seconds pass well beyond the original 1300 ms fire time, so a surviving arm
        // task would have started a scan.
        runtime.ui.advance(2s);
        EXPECT_FALSE(scanStarted(*coordinator));
        EXPECT_EQ(logCount("armed on"), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(UnlockOrSleep, DisarmTest, ::testing::Values(SessionEvent::screenUnlocked, SessionEvent::willSleep),
                         [](const ::testing::TestParamInfo<SessionEvent>& info) {
                             return std::string(sessionEventName(info.param));
                         });

// The streak counts consecutive wakes that find the screen unlocked, 1, 2, 3; the hint shows from
// the second, and its log line is written only once, when it first appears.
TEST_F(UnlockTriggerTest, TwoWakesFindingTheScreenUnlockedShowTheHintAndLogItOnceALockedWakeHidesIt) {
    auto coordinator = armedReady();
    for (int wake = 1; wake <= 3; ++wake) {
        deliver(SessionEvent::didWake, false);
        runtime.ui.advance(300ms);
        EXPECT_EQ(coordinator->wakeWhileUnlockedStreak().get(), wake);
        EXPECT_EQ(coordinator->showsLockDelayHint().get(), wake >= 2);
    }
    EXPECT_EQ(logCount("hint: "), 1u);
    EXPECT_EQ(logCount("hint: woke while unlocked x2 — lock delay not immediate?"), 1u);

    // One wake with the screen locked resets the streak to 0 and hides the hint.
    deliver(SessionEvent::didWake, true);
    runtime.ui.advance(300ms);
    EXPECT_EQ(coordinator->wakeWhileUnlockedStreak().get(), 0);
    EXPECT_FALSE(coordinator->showsLockDelayHint().get());
}

TEST_F(UnlockTriggerTest, WithTheFeatureOffAnUnlockedWakeCancelsButLeavesTheStreakAlone) {
    auto coordinator = armedReady();
    // The feature is turned off after markLog, so only the wake's own evaluation is counted below.
    coordinator->setIsEnabled(false);
    const auto generation = coordinator->scanGeneration().get();
    deliver(SessionEvent::didWake, false);
    runtime.ui.advance(300ms);
    EXPECT_EQ(coordinator->wakeWhileUnlockedStreak().get(), 0);
    // Even with the feature off, the unlocked wake still bumps scanGeneration, while the streak
    // stays at 0.
    EXPECT_EQ(coordinator->scanGeneration().get(), generation + 1);
    EXPECT_EQ(logCount("trigger event=Optional(Orvanta.LockEventKind.wake) locked=false sleeping=false "
                       "enabled=false armed=false"),
              1u);
}

TEST_F(UnlockTriggerTest, EveryFiringIsFollowedByOneEvaluationAndTheWatchIsRegisteredAgain) {
    auto coordinator = armedReady();
    // Each firing is delivered only after the previous evaluation has run, so the second count
    // proves that the watch fired again.
    deliver(SessionEvent::screensaverStopped, false);
    runtime.ui.advance(300ms);
    deliver(SessionEvent::screensaverStopped, false);
    runtime.ui.advance(300ms);
    EXPECT_EQ(logCount("trigger event="), 2u);
}

}  // namespace
}  // namespace orvanta::testing
