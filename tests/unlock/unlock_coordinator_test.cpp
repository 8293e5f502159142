// The coordinator's state: creation with its log lines, the settings and their
// side effects, the pipeline's notifications and reload, cancelling a scan,
// the two queries, `current` and the warm-up of the face models.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "core/app_settings.h"
#include "core/developer_mode.h"
#include "runtime/scoped_blocking_call.h"
#include "support/fakes/fake_rectangle_face_analyzer.h"
#include "support/fakes/fake_session_events.h"
#include "unlock/coordinator_fixture.h"
#include "unlock/flash_probe.h"
#include "unlock/unlock_hud.h"

namespace orvanta::testing {
namespace {

class UnlockCoordinatorTest : public CoordinatorTest {
protected:
    std::string machine() { return " machine=" + DeveloperMode::deviceCode(); }
};

// Counts the notifications of one observable.
struct Counter {
    template <class T>
    explicit Counter(const Observable<T>& observable) : subscription(observable.subscribe([this] { ++count; })) {}
    int count = 0;
    Subscription subscription;
};

// Settings are stored before creation, so this checks they are read at construction. The string
// "yes" under enhancedLivenessKey reads back as true, and the stored double 0.7 comes back as the
// float 0.7f.
TEST_F(UnlockCoordinatorTest, CreationReadsTheSettingsLogsThePipelinePreparesTheIndicatorAndBecomesCurrent) {
    defaults.put(AppSettings::isEnabledKey, true);
    defaults.put(AppSettings::enhancedLivenessKey, std::string("yes"));
    defaults.put(AppSettings::matchThresholdKey, 0.7);
    // current() starts null and is set by creation alone.
    EXPECT_EQ(UnlockCoordinator::current(), nullptr);

    auto coordinator = makeCoordinator();
    EXPECT_EQ(UnlockCoordinator::current(), coordinator);
    // Creation writes exactly one log line: primary model sface-2021dec, no secondary model ("-"),
    // developer false, then the machine suffix.
    EXPECT_EQ(log.messages(), std::vector<std::string>{"pipeline: primary=sface-2021dec secondary=- developer=false" +
                                                       machine()});
    ASSERT_NE(coordinator->pipeline().get(), nullptr);
    EXPECT_EQ(coordinator->pipelineError().get(), std::nullopt);
    EXPECT_TRUE(coordinator->isEnabled().get());
    EXPECT_FALSE(coordinator->scanOnLock().get());
    EXPECT_TRUE(coordinator->enhancedLiveness().get());
    EXPECT_FLOAT_EQ(coordinator->matchThreshold().get(), 0.7f);
    EXPECT_FALSE(coordinator->developerMode().get());
    EXPECT_EQ(coordinator->statusMessage().get(), "대기 중");
    EXPECT_EQ(coordinator->scanGeneration().get(), 0);
    // The indicator panel exists right after creation but stays hidden until a scan shows it.
    EXPECT_EQ(overlayPanels.hudWindows().size(), 1u);  // made, not shown
    EXPECT_FALSE(overlayPanels.hudWindows().at(0)->isVisible());
    // Creation does not start the camera.
    EXPECT_FALSE(coordinator->camera().isRunning().get());
    // One live didWake subscription shows that the wake observer is in place from creation on.
    EXPECT_EQ(sessionEvents.liveSubscriptions(SessionEvent::didWake), 1u);  // the monitor observes

    // Releasing the test's only pointer clears current(), so current() does not keep the
    // coordinator alive.
    coordinator.reset();
    EXPECT_EQ(UnlockCoordinator::current(), nullptr);
}

// A failing model load leaves pipeline() null and puts a description into pipelineError(). That
// description contains the runtime's own message, and creation still completes.
TEST_F(UnlockCoordinatorTest, APipelineThatCannotBeBuiltLeavesItsDescriptionAndTheCoordinatorStillComesUp) {
    modelRuntime.loadFailure = "no such file";
    auto coordinator = makeCoordinator();
    EXPECT_EQ(coordinator->pipeline().get(), nullptr);
    ASSERT_TRUE(coordinator->pipelineError().get().has_value());
    const std::string description = *coordinator->pipelineError().get();
    EXPECT_NE(description.find("no such file"), std::string::npos) << description;
    // The failure line comes first and carries the same description. The summary line follows,
    // with "-" for both models.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"pipeline init failed: " + description,
                                                        "pipeline: primary=- secondary=- developer=false" +
                                                            machine()}));
    // Without a pipeline, hasEnrollmentForCurrentModel() is false. The threshold setter still
    // works, and 0.5 reads back at once from effectiveMatchThreshold().
    EXPECT_FALSE(coordinator->hasEnrollmentForCurrentModel());
    coordinator->setMatchThreshold(0.5f);
    EXPECT_FLOAT_EQ(coordinator->effectiveMatchThreshold(), 0.5f);
}

// Each case pairs a stored key with its setter and the observable that the setter drives.
TEST_F(UnlockCoordinatorTest, EachSetterWritesItsKeyOnEveryAssignmentButTellsObserversOnlyOfChanges) {
    auto coordinator = makeCoordinator();
    struct Case {
        std::string key;
        std::function<void(bool)> assign;  // true: a changed value, false: the current one again
        const ObservableBase* observable;
    };
    // One reference for all lambdas to capture, so every case acts on the same coordinator.
    UnlockCoordinator& c = *coordinator;
    const std::vector<Case> cases = {
        {"orvanta.isEnabled", [&](bool change) { c.setIsEnabled(change ? !c.isEnabled().get() : c.isEnabled().get()); },
         &c.isEnabled()},
        {"orvanta.scanOnLock",
         [&](bool change) { c.setScanOnLock(change ? !c.scanOnLock().get() : c.scanOnLock().get()); }, &c.scanOnLock()},
        {"orvanta.enhancedLiveness",
         [&](bool change) { c.setEnhancedLiveness(change ? !c.enhancedLiveness().get() : c.enhancedLiveness().get()); },
         &c.enhancedLiveness()},
        {"orvanta.developerMode",
         [&](bool change) { c.setDeveloperMode(change ? !c.developerMode().get() : c.developerMode().get()); },
         &c.developerMode()},
        {"orvanta.matchThreshold",
         [&](bool change) { c.setMatchThreshold(change ? c.matchThreshold().get() + 0.01f : c.matchThreshold().get()); },
         &c.matchThreshold()},
    };
    // For each setter, assigning the current value writes the key once and notifies nobody.
    // Assigning a different value (a negated bool, or the threshold plus 0.01) writes again and
    // notifies exactly once.
    for (const Case& setter : cases) {
        SCOPED_TRACE(setter.key);
        int notified = 0;
        // The subscription is made per case, so notifications from earlier cases never reach this
        // counter.
        Subscription s = setter.observable->subscribe([&] { ++notified; });

        // Writes are counted from this snapshot, because creation and earlier cases have already
        // written.
        const std::size_t written = defaults.writes().size();
        setter.assign(false);
        EXPECT_EQ(notified, 0);
        ASSERT_EQ(defaults.writes().size(), written + 1);
        EXPECT_EQ(defaults.writes().back(), setter.key);

        setter.assign(true);
        EXPECT_EQ(notified, 1);
        ASSERT_EQ(defaults.writes().size(), written + 2);
        EXPECT_EQ(defaults.writes().back(), setter.key);
    }
}

// isEnabled is already false here: the counter stays at 0 after setting false. Even so, the cancel
// runs, raising the generation from 0 to 1, and false is stored.
TEST_F(UnlockCoordinatorTest, DisablingCancelsEvenWhenAlreadyOffAndEnablingArmsNothing) {
    auto coordinator = makeCoordinator();
    Counter enabled(coordinator->isEnabled());
    coordinator->setIsEnabled(false);
    EXPECT_EQ(coordinator->scanGeneration().get(), 1);
    {
        // Reading the store directly needs this scope to allow the blocking read.
        ScopedAllowBlocking allow("the test reads the stored setting itself");
        EXPECT_EQ(defaults.object("orvanta.isEnabled"), std::optional<DefaultsValue>(false));
    }
    EXPECT_EQ(enabled.count, 0);

    // Enabling arms nothing by itself. Five virtual seconds later the generation is still 1 and
    // armTask() is empty.
    coordinator->setIsEnabled(true);
    runtime.ui.advance(5s);
    EXPECT_EQ(coordinator->scanGeneration().get(), 1);
    EXPECT_FALSE(coordinator->armTask().get().has_value());
}

// setDeveloperMode rebuilds even when given the value it already holds (false). pipeline()
// notifies and holds a new object, the generation goes to 1, and a "pipeline reloaded" line is
// logged.
TEST_F(UnlockCoordinatorTest, AssigningDeveloperModeCancelsRebuildsThePipelineAndLogsTheReloadEveryTime) {
    auto coordinator = makeCoordinator();
    // markLog() sets the point that newLog() reads from, so creation's line is left out.
    markLog();
    Counter pipeline(coordinator->pipeline());
    const auto before = coordinator->pipeline().get();

    coordinator->setDeveloperMode(false);
    EXPECT_EQ(pipeline.count, 1);
    EXPECT_NE(coordinator->pipeline().get(), before);
    EXPECT_EQ(coordinator->scanGeneration().get(), 1);
    EXPECT_EQ(newLog(), std::vector<std::string>{"pipeline reloaded: primary=sface-2021dec secondary=-"});

    // With loading failing, the same assignment notifies a second time and leaves pipeline() null.
    // The last line is "pipeline reload failed: " followed by the stored description.
    modelRuntime.loadFailure = "gone";
    coordinator->setDeveloperMode(false);
    EXPECT_EQ(pipeline.count, 2);
    EXPECT_EQ(coordinator->pipeline().get(), nullptr);
    ASSERT_TRUE(coordinator->pipelineError().get().has_value());
    EXPECT_EQ(newLog().back(), "pipeline reload failed: " + *coordinator->pipelineError().get());

    // Clearing the failure and switching to true restores a pipeline, clears the error and stores
    // true.
    modelRuntime.loadFailure.reset();
    coordinator->setDeveloperMode(true);
    EXPECT_NE(coordinator->pipeline().get(), nullptr);
    EXPECT_EQ(coordinator->pipelineError().get(), std::nullopt);
    {
        ScopedAllowBlocking allow("the test reads the stored setting itself");
        EXPECT_EQ(defaults.object("orvanta.developerMode"), std::optional<DefaultsValue>(true));
    }
}

TEST_F(UnlockCoordinatorTest, CancelWhileIdleRaisesTheGenerationAndStopsOnlyACameraClaimedWithThePreviousOne) {
    auto coordinator = makeCoordinator();
    std::vector<std::int64_t> seen;
    // Records every generation the observers see.
    Subscription s = coordinator->scanGeneration().subscribe([&] {
        seen.push_back(coordinator->scanGeneration().get());
        // The copy for the typing thread follows right after the observers.
        EXPECT_EQ(coordinator->liveGeneration().get(), coordinator->scanGeneration().get() - 1);
    });

    // The enrollment holds the camera with a token of its own: it keeps it.
    const std::int64_t enrollmentToken = std::numeric_limits<std::int64_t>::min() + 1;
    // Starts the camera with the enrollment's token in a coroutine. runUntilIdle() lets it
    // complete before the check.
    spawn([](std::shared_ptr<CameraManager> camera, std::int64_t token) -> Task<void> {
        co_await camera->start(token);
    }(coordinator->cameraManager(), enrollmentToken));
    runtime.ui.runUntilIdle();
    ASSERT_TRUE(coordinator->camera().isRunning().get());
    // This cancel raises the generation to 1 but leaves a camera claimed with a different token
    // running.
    coordinator->cancelScan();
    EXPECT_TRUE(coordinator->camera().isRunning().get());

    // A camera claimed with the generation being cancelled stops.
    const std::int64_t current = coordinator->scanGeneration().get();
    spawn([](std::shared_ptr<CameraManager> camera, std::int64_t token) -> Task<void> {
        co_await camera->start(token);
    }(coordinator->cameraManager(), current));
    runtime.ui.runUntilIdle();
    // Cancelling generation 1 moves the generation to 2 and stops this camera. seen ends as {1,
    // 2}, and liveGeneration() catches up to 2.
    coordinator->cancelScan();
    EXPECT_FALSE(coordinator->camera().isRunning().get());
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(coordinator->liveGeneration().get(), 2);
}

// Each case stages a phase, fires the flash, then cancels. The flash always goes off and
// isScanning() is false afterwards. Only the scanning phase is hidden; success and failure stay on
// screen.
TEST_F(UnlockCoordinatorTest, CancelTurnsTheFlashOffAndHidesAScanningIndicatorButNotAFinishedOne) {
    auto coordinator = makeCoordinator();
    UnlockHUD& hud = UnlockHUD::shared();
    struct Case {
        std::function<void()> stage;
        HUDPhase after;
    };
    const std::vector<Case> cases = {
        {[&] { hud.showScanning(); }, HUDPhase::hidden},
        {[&] { hud.showScanning(); hud.finish(true); }, HUDPhase::success},
        {[&] { hud.showScanning(); hud.finish(false); }, HUDPhase::failure},
    };
    for (const Case& c : cases) {
        c.stage();
        // Firing makes the first flash window visible, so the check after the cancel has something
        // to turn off.
        FlashProbe::shared().fire();
        ASSERT_TRUE(overlayPanels.flashWindows().at(0)->isVisible());
        coordinator->cancelScan();
        EXPECT_EQ(hud.phase().get(), c.after);
        EXPECT_FALSE(overlayPanels.flashWindows().at(0)->isVisible());
        EXPECT_FALSE(coordinator->isScanning().get());
        // The shared indicator carries over between cases, so each case hides it before the next
        // one starts.
        hud.hide();
    }
}

TEST_F(UnlockCoordinatorTest, CancelClearsBothTasksButKeepsTheArmedFlag) {
    // Stages what a full wake needs, so that the 300 ms after a didWake with true is enough to
    // create the arm task.
    stageEverything();
    auto coordinator = makeCoordinator();
    coordinator->setIsEnabled(true);
    deliver(SessionEvent::didWake, true);
    runtime.ui.advance(300ms);
    ASSERT_TRUE(coordinator->armTask().get().has_value());
    const TaskHandle arm = *coordinator->armTask().get();
    // Starting a scan cancels the arm task that is still pending.
    coordinator->startScan(false);
    const TaskHandle scan = *coordinator->scanTask().get();
    EXPECT_TRUE(arm.isCancelled());

    // cancelScan() cancels the scan task and empties both task fields. hasArmedForCurrentLock()
    // stays true.
    coordinator->cancelScan();
    EXPECT_TRUE(scan.isCancelled());
    EXPECT_FALSE(coordinator->armTask().get().has_value());
    EXPECT_FALSE(coordinator->scanTask().get().has_value());
    EXPECT_TRUE(coordinator->hasArmedForCurrentLock().get());
}

TEST_F(UnlockCoordinatorTest, EnrollmentForTheCurrentModelAndTheEffectiveThreshold) {
    openSession();
    auto coordinator = makeCoordinator();
    // Only an enrollment for the current primary model counts: arcface-2019 does not,
    // sface-2021dec does.
    EXPECT_FALSE(coordinator->hasEnrollmentForCurrentModel());
    enroll("arcface-2019");
    EXPECT_FALSE(coordinator->hasEnrollmentForCurrentModel());
    enroll("sface-2021dec");
    EXPECT_TRUE(coordinator->hasEnrollmentForCurrentModel());

    // With no candidate threshold stored, the effective value is 0.62. Storing 0.7 under the
    // candidate key changes the next call's result to 0.7.
    EXPECT_FLOAT_EQ(coordinator->effectiveMatchThreshold(), 0.62f);
    defaults.put(AppSettings::candidateMatchThresholdKey, 0.7);
    EXPECT_FLOAT_EQ(coordinator->effectiveMatchThreshold(), 0.7f);
}

// The seams the coordinator is given are the ones the flow uses, whatever the
// installed platform services hold.
TEST_F(UnlockCoordinatorTest, TheFaceModelsAreWarmedWithTheAnalyzerItIsGivenNotTheInstalledOne) {
    FakeRectangleFaceAnalyzer given;
    // The analyzer passed to create() is the one the warm-up uses. After the background job, it
    // has one detect call and the installed analyzer has none.
    auto coordinator = UnlockCoordinator::create(sessionEvents, capture, modelRuntime, accessibility, &keyboard, given);
    runtime.background.runAll();
    EXPECT_EQ(given.detectCalls(), 1);
    EXPECT_EQ(faceAnalyzer.detectCalls(), 0);
    EXPECT_EQ(faceAnalyzer.analyzeCalls(), 0);
}

TEST_F(UnlockCoordinatorTest, TheTriggerAsksTheSessionItWasGivenWhetherTheScreenIsLocked) {
    FakeSessionEvents given;
    // The coordinator is built on its own session fake, while the fixture's session stays
    // installed.
    auto coordinator = UnlockCoordinator::create(given, capture, modelRuntime, accessibility, &keyboard, faceAnalyzer);
    runtime.background.runAll();
    runtime.ui.runUntilIdle();
    sessionEvents.setScreenLocked(false);  // the installed session says otherwise
    given.setScreenLocked(true);
    markLog();
    // The lock event is delivered through the given session. Idle-running plus 300 ms of virtual
    // time lets the trigger handle it.
    given.deliver(SessionEvent::screenLocked);
    runtime.ui.runUntilIdle();
    runtime.ui.advance(300ms);
    // locked=true can only come from the given session, and only the given session is ever
    // queried.
    EXPECT_EQ(logCount("trigger event=Optional(Orvanta.LockEventKind.screenLocked) locked=true"), 1u);
    EXPECT_GE(given.queries(), 1u);
    EXPECT_EQ(sessionEvents.queries(), 0u);
}

TEST_F(UnlockCoordinatorTest, TheFaceModelsAreWarmedOnABackgroundJobAtCreation) {
    // Creation only queues the warm-up: one background job is pending and nothing has run yet.
    auto coordinator = UnlockCoordinator::create(sessionEvents, capture, modelRuntime, accessibility, &keyboard, faceAnalyzer);
    EXPECT_EQ(faceAnalyzer.detectCalls(), 0);
    EXPECT_EQ(faceAnalyzer.analyzeCalls(), 0);
    EXPECT_TRUE(modelRuntime.predictions().empty());
    ASSERT_EQ(runtime.background.pending(), 1u);

    // A detection failure queued for the warm-up does not stop the later steps. One landmark fit
    // and one prediction still follow.
    faceAnalyzer.queueDetectionFailure("the warm-up's failure is ignored");
    runtime.background.runAll();
    EXPECT_EQ(faceAnalyzer.detectCalls(), 1);
    EXPECT_EQ(faceAnalyzer.analyzeCalls(), 1);  // the landmark fit that loads the landmark model
    // The model runtime receives a single prediction on a 112 by 112 input.
    ASSERT_EQ(modelRuntime.predictions().size(), 1u);
    EXPECT_EQ(modelRuntime.predictions().at(0).pixels.cols, 112);
    EXPECT_EQ(modelRuntime.predictions().at(0).pixels.rows, 112);
    // Nothing it did shows in the coordinator's state or log.
    EXPECT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(coordinator->statusMessage().get(), "대기 중");
}

}  // namespace
}  // namespace orvanta::testing
