// The update policy on virtual time: the busy rule (the lock first, a scan
// only when unlocked), refused checks, the relaunch postponed until the
// unlock flow is idle and tested every 0.5 s, the permission question never
// asked, and activation before the framework's windows unless busy.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menubar/unlock_flow_probe.h"
#include "menubar/update_policy_delegate.h"
#include "menubar/update_presentation_delegate.h"
#include "support/fakes/fake_app_activation.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::FakeAppActivation;
using Lines = std::vector<std::string>;

// The unlock flow as the policy sees it: the session's lock and the current
// coordinator (absent, idle or scanning), with every question counted.
struct UnlockFlow {
    // The answer to the lock question. Tests flip it between virtual-time steps to end a wait.
    bool screenLocked = false;
    // value_or(false) below makes a missing coordinator answer like an idle one, while the cases
    // still keep the two apart.
    std::optional<bool> coordinatorScanning;  // nothing: no coordinator yet
    // These counters record which questions the probe asked. They show that the lock is always
    // asked and the scan is skipped while locked.
    int lockQuestions = 0;
    int scanQuestions = 0;

    // The lambdas capture this, so the probe must not outlive this UnlockFlow. In each fixture the
    // flow is declared before the delegate holding its probe, so it is built first and destroyed
    // last.
    UnlockFlowProbe probe() {
        return UnlockFlowProbe{
            .sessionScreenIsLocked =
                [this] {
                    ++lockQuestions;
                    return screenLocked;
                },
            .coordinatorIsScanning =
                [this] {
                    ++scanQuestions;
                    return coordinatorScanning.value_or(false);
                },
        };
    }
};

// The exact text the Busy exception returns from what(); the refusal test compares against it.
const std::string busyText = "잠금 해제가 진행 중이라 업데이트 확인을 미룹니다.";

// TestEnvironment supplies the virtual user-interface runtime and the captured log. It is
// inherited as protected, which still lets the tests reach its members.
class UpdatePolicyTest : protected testing::TestEnvironment, public ::testing::Test {
protected:
    UnlockFlow flow;
    // Members are built in declaration order, so flow already exists when flow.probe() is called
    // here.
    UpdatePolicyDelegate policy{flow.probe()};
};

TEST_F(UpdatePolicyTest, TheBusyRuleAsksAboutTheLockFirstAndAboutAScanOnlyWhenUnlocked) {
    struct Case {
        bool locked;
        std::optional<bool> scanning;
        bool busy;
        int scanQuestions;
    };
    // Every case asks the lock question once. The scan is asked only when unlocked, so the locked
    // cases are busy with zero scan questions whatever the coordinator reports.
    const Case cases[] = {
        {false, std::nullopt, false, 1},  // no coordinator yet: only the lock counts
        {false, false, false, 1},
        {false, true, true, 1},
        {true, std::nullopt, true, 0},
        {true, false, true, 0},
        {true, true, true, 0},
    };
    for (const Case& c : cases) {
        // A fresh flow per case starts the question counters at zero before each probe call.
        UnlockFlow caseFlow;
        caseFlow.screenLocked = c.locked;
        caseFlow.coordinatorScanning = c.scanning;
        EXPECT_EQ(caseFlow.probe().isBusy(), c.busy) << c.locked << " " << c.scanning.value_or(-1);
        EXPECT_EQ(caseFlow.lockQuestions, 1);
        EXPECT_EQ(caseFlow.scanQuestions, c.scanQuestions) << c.locked;
    }
    // A default probe has no callbacks set. isBusy must treat the empty ones as not busy instead
    // of calling them.
    EXPECT_FALSE(UnlockFlowProbe{}.isBusy()) << "a probe with no questions wired is never busy";
}

TEST_F(UpdatePolicyTest, ACheckIsAllowedWhileTheFlowIsIdle) {
    // allowsCheck refuses by throwing Busy, so returning normally means the check is allowed. No
    // log line is written in that case.
    EXPECT_NO_THROW(policy.allowsCheck());
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(UpdatePolicyTest, ACheckDuringAScanIsRefusedWithTheBusyErrorAndOneLine) {
    flow.coordinatorScanning = true;  // a developer test scan
    try {
        policy.allowsCheck();
        FAIL() << "the check was allowed";
    } catch (const UpdatePolicyDelegate::Busy& error) {
        // what() returns a const char*, and comparing it with the std::string busyText compares
        // the contents.
        EXPECT_EQ(error.what(), busyText);
    }
    EXPECT_EQ(log.messages(), Lines{"updater: check deferred (locked or scanning)"});
}

TEST_F(UpdatePolicyTest, ACheckWhileLockedIsRefusedTheSameWay) {
    flow.screenLocked = true;
    EXPECT_THROW(policy.allowsCheck(), UpdatePolicyDelegate::Busy);
    EXPECT_THROW(policy.allowsCheck(), UpdatePolicyDelegate::Busy);
    // Each refused check writes its own line, so two refusals give two identical lines.
    EXPECT_EQ(log.messages(), Lines(2, "updater: check deferred (locked or scanning)"));
}

TEST_F(UpdatePolicyTest, AnIdleFlowRelaunchesAtOnceAndNeverCallsTheResumeAction) {
    int resumed = 0;
    // A false return means nothing was deferred. The resume action is then never called, even
    // after 5 s of virtual time.
    EXPECT_FALSE(policy.deferRelaunch([&] { ++resumed; }));
    runtime.ui.advance(5s);
    EXPECT_EQ(resumed, 0);
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(UpdatePolicyTest, ARelaunchDuringAScanWaitsForTheNextTestAfterTheScanEnds) {
    flow.coordinatorScanning = true;
    int resumed = 0;
    EXPECT_TRUE(policy.deferRelaunch([&] { ++resumed; }));
    EXPECT_EQ(log.messages(), Lines{"updater: relaunch postponed until the unlock flow is idle"});

    // The timeline: one test runs as soon as the task starts, then one every 0.5 s. The scan ends
    // at 1.2 s, so 1.2 + 0.299 = 1.499 s still has no test, and the test at 1.5 s resumes.
    runtime.ui.runUntilIdle();  // the first test, at once: still busy
    runtime.ui.advance(1200ms);  // tests at 0.5 s and 1.0 s: busy
    EXPECT_EQ(resumed, 0);

    flow.coordinatorScanning = false;  // the scan ends at 1.2 s
    runtime.ui.advance(299ms);
    EXPECT_EQ(resumed, 0) << "no test between 1.0 s and 1.5 s";
    runtime.ui.advance(1ms);
    EXPECT_EQ(resumed, 1) << "the test at 1.5 s lets the relaunch go ahead";

    runtime.ui.advance(10s);
    EXPECT_EQ(resumed, 1) << "once only";
    // After resuming, the task leaves no timer behind and logs nothing more; only the postponement
    // line remains.
    EXPECT_EQ(runtime.ui.pendingTimers(), 0u);
    EXPECT_EQ(log.messages().size(), 1u);
}

TEST_F(UpdatePolicyTest, ARelaunchWaitsWhileTheScreenStaysLockedEvenWithoutACoordinator) {
    flow.screenLocked = true;
    int resumed = 0;
    EXPECT_TRUE(policy.deferRelaunch([&] { ++resumed; }));
    runtime.ui.advance(30s);
    EXPECT_EQ(resumed, 0);
    // 30 s at one test per 0.5 s gives 60 timed tests, plus the one at the start, hence at least
    // 60.
    EXPECT_GE(flow.lockQuestions, 60) << "tested every 0.5 s";
    EXPECT_EQ(flow.scanQuestions, 0) << "the scan is not asked about while locked";

    flow.screenLocked = false;
    runtime.ui.advance(500ms);
    EXPECT_EQ(resumed, 1);
}

TEST_F(UpdatePolicyTest, TheFirstTestRunsWhenTheTaskStartsWithoutWaiting) {
    flow.screenLocked = true;
    int resumed = 0;
    EXPECT_TRUE(policy.deferRelaunch([&] { ++resumed; }));
    // The flag changes before the runtime takes any turn. The first test, run when the task
    // starts, already finds the flow idle and resumes with no 0.5 s wait.
    flow.screenLocked = false;  // unlocked before the task's first turn
    runtime.ui.runUntilIdle();
    EXPECT_EQ(resumed, 1);
}

TEST_F(UpdatePolicyTest, TheWaitingTaskOwnsTheResumeActionAndOutlivesTheDelegate) {
    // A shared counter captured by value, so the resume action stays usable after the inner scope
    // and the delegate end.
    auto resumed = std::make_shared<int>(0);
    {
        UpdatePolicyDelegate shortLived(flow.probe());
        flow.coordinatorScanning = true;
        EXPECT_TRUE(shortLived.deferRelaunch([resumed] { ++*resumed; }));
    }
    // The waiting task keeps running after shortLived is destroyed. It resumes on the first test
    // after the scan ends.
    runtime.ui.advance(1s);
    flow.coordinatorScanning = false;
    runtime.ui.advance(500ms);
    EXPECT_EQ(*resumed, 1);
}

TEST_F(UpdatePolicyTest, ThePermissionQuestionIsNeverPutToTheUser) {
    // The answer is false whether the flow is idle or busy.
    EXPECT_FALSE(policy.wantsPermissionPrompt());
    flow.screenLocked = true;
    EXPECT_FALSE(policy.wantsPermissionPrompt());
}

class UpdatePresentationTest : protected testing::TestEnvironment, public ::testing::Test {
protected:
    UnlockFlow flow;
    FakeAppActivation activation;
    // FakeAppActivation counts activations. The delegate gets the probe so that it can skip
    // activation while the flow is busy.
    UpdatePresentationDelegate presentation{flow.probe(), activation};
};

TEST_F(UpdatePresentationTest, AnAlertActivatesOrvantaOnlyWhileTheFlowIsIdle) {
    presentation.prepareForAlert();
    EXPECT_EQ(activation.activations, 1);

    flow.screenLocked = true;
    // Neither this call, made while locked, nor the next one, made while scanning, activates or
    // writes a log line.
    presentation.prepareForAlert();
    flow.screenLocked = false;
    flow.coordinatorScanning = true;
    presentation.prepareForAlert();
    EXPECT_EQ(activation.activations, 1);
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(UpdatePresentationTest, AnOfferIsLoggedAlwaysAndActivatesOnlyWhileIdle) {
    // The log line shows the offer's first string, then the second in parentheses, then the
    // userInitiated flag. It is written whether or not the flow is busy.
    presentation.prepareForUpdateOffer({"1.3", "1.3.0"}, {.userInitiated = true});
    EXPECT_EQ(activation.activations, 1);

    flow.screenLocked = true;
    presentation.prepareForUpdateOffer({"2.0 beta", "2.0.0b1"}, {.userInitiated = false});
    EXPECT_EQ(activation.activations, 1) << "not activated over the lock screen";

    EXPECT_EQ(log.messages(), (Lines{"updater: update available 1.3 (1.3.0) userInitiated=true",
                                     "updater: update available 2.0 beta (2.0.0b1) userInitiated=false"}));
}

}  // namespace
}  // namespace orvanta
