// The scan session around the real scan loop on virtual time: the checks
// before it starts, the camera claim and its error, the window, the record of
// the attempt with its status text and log line, a frame whose full-size crop
// fails, and scans that are cancelled or overtaken at each wait.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "core/app_settings.h"
#include "support/fakes/failing_pixel_buffer.h"
#include "unlock/coordinator_fixture.h"
#include "unlock/unlock_hud.h"

namespace orvanta::testing {
namespace {

// Each test gets a fresh coordinator and a log mark from SetUp, so sessionLog sees only lines
// written after that mark; tests that call markLog again move it forward.
class ScanSessionTest : public CoordinatorTest {
protected:
    std::shared_ptr<UnlockCoordinator> coordinator;

    void SetUp() override {
        coordinator = makeCoordinator();
        // The mark is set after makeCoordinator, so lines logged while the coordinator is built
        // are not counted.
        markLog();
    }
    // The HUD is a shared singleton, so its phase is read there rather than from the coordinator.
    HUDPhase hudPhase() { return UnlockHUD::shared().phase().get(); }
    // The session's own lines since markLog (the camera and the indicator log theirs too).
    std::vector<std::string> sessionLog() {
        std::vector<std::string> lines;
        for (const std::string& line : newLog()) {
            // rfind from position 0 tests for a prefix, so only lines that start with one of these
            // two texts are kept.
            if (line.rfind("scan outcome=", 0) == 0 || line.rfind("camera error: ", 0) == 0) lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(ScanSessionTest, ATestScanWithoutAFaceRunsItsWindowAndRecordsAFailedAttempt) {
    // With a 3-second window, the scan is still running after 2.9 s of virtual time and has ended
    // by 3.1 s (2900 ms + 200 ms).
    defaults.put(AppSettings::scanWindowSecondsKey, std::int64_t{3});
    const Date start = runtime.ui.wallNow();
    coordinator->startScan(false);
    // runUntilIdle runs the start-up work without moving the clock, so the camera is claimed at
    // time zero; the first scan's owner token is 1.
    runtime.ui.runUntilIdle();
    EXPECT_TRUE(coordinator->isScanning().get());
    EXPECT_TRUE(coordinator->camera().isRunning().get());
    EXPECT_EQ(coordinator->camera().ownerToken().get(), std::optional<std::int64_t>(1));
    EXPECT_EQ(coordinator->statusMessage().get(), "테스트 스캔 중…");
    EXPECT_EQ(hudPhase(), HUDPhase::scanning);

    runtime.ui.advance(2900ms);
    EXPECT_TRUE(coordinator->isScanning().get());
    runtime.ui.advance(200ms);
    EXPECT_FALSE(coordinator->isScanning().get());
    EXPECT_FALSE(coordinator->camera().isRunning().get());
    EXPECT_EQ(coordinator->statusMessage().get(), "얼굴이 감지되지 않았습니다.");
    EXPECT_EQ(coordinator->lastAttemptSucceeded().get(), std::optional<bool>(false));
    EXPECT_EQ(coordinator->lastSimilarity().get(), std::nullopt);
    ASSERT_TRUE(coordinator->lastAttemptSeconds().get().has_value());
    // The recorded duration lies in [3.0, 3.1) because the window ends between the 2.9 s and 3.1 s
    // checks.
    EXPECT_GE(*coordinator->lastAttemptSeconds().get(), 3.0);
    EXPECT_LT(*coordinator->lastAttemptSeconds().get(), 3.1);
    ASSERT_TRUE(coordinator->lastAttemptAt().get().has_value());
    // The attempt time minus the start time equals the duration to within 1e-9, so the attempt is
    // stamped at the scan's end on the same wall clock.
    EXPECT_NEAR(coordinator->lastAttemptAt().get()->secondsSince(start), *coordinator->lastAttemptSeconds().get(),
                1e-9);
    EXPECT_EQ(hudPhase(), HUDPhase::failure);
    // lastSim=- matches the empty lastSimilarity checked above.
    EXPECT_EQ(sessionLog(), std::vector<std::string>{"scan outcome=noResolution unlock=false lastSim=-"});
}

TEST_F(ScanSessionTest, WithoutAPipelineTheLoopEndsAtOnceWithAFailedAttempt) {
    // A failed model load leaves no pipeline; the log is marked again so lines from switching
    // developer mode off are not counted.
    modelRuntime.loadFailure = "gone";
    coordinator->setDeveloperMode(false);
    markLog();
    coordinator->startScan(false);
    runtime.ui.runUntilIdle();
    EXPECT_FALSE(coordinator->isScanning().get());
    EXPECT_EQ(coordinator->statusMessage().get(), "얼굴이 감지되지 않았습니다.");
    EXPECT_EQ(sessionLog(), std::vector<std::string>{"scan outcome=noResolution unlock=false lastSim=-"});
}

// An unlock scan with the screen open stops at the checks before starting: no camera claim, no
// HUD, no log line, even after 10 s.
TEST_F(ScanSessionTest, AnUnlockScanWithTheScreenUnlockedDoesNothingAtAll) {
    coordinator->startScan(true);
    runtime.ui.advance(10s);
    EXPECT_EQ(hudPhase(), HUDPhase::hidden);
    EXPECT_FALSE(coordinator->camera().ownerToken().get().has_value());
    EXPECT_EQ(coordinator->statusMessage().get(), UnlockCoordinator::idleStatus);
    EXPECT_TRUE(sessionLog().empty());
}

TEST_F(ScanSessionTest, AnUnlockScanEndsWhenTheScreenIsUnlockedDuringTheLoop) {
    // The screen is locked first, so the unlock scan passes its checks and enters the loop.
    sessionEvents.setScreenLocked(true);
    coordinator->startScan(true);
    runtime.ui.runUntilIdle();
    EXPECT_EQ(coordinator->statusMessage().get(), "얼굴을 찾는 중…");
    sessionEvents.setScreenLocked(false);
    // Within 100 ms of virtual time, the loop sees the opened screen and ends with a failed,
    // logged attempt.
    runtime.ui.advance(100ms);
    EXPECT_FALSE(coordinator->isScanning().get());
    EXPECT_EQ(coordinator->statusMessage().get(), "얼굴이 감지되지 않았습니다.");
    EXPECT_EQ(sessionLog(), std::vector<std::string>{"scan outcome=noResolution unlock=true lastSim=-"});
}

TEST_F(ScanSessionTest, ACameraErrorBecomesTheStatusTextAndNoAttemptIsRecorded) {
    // With access denied, the camera start fails: isScanning never changes (count stays 0), and no
    // attempt time or result is set.
    capture.status = CaptureAuthorizationStatus::denied;
    int scanningChanges = 0;
    Subscription s = coordinator->isScanning().subscribe([&] { ++scanningChanges; });
    coordinator->startScan(false);
    runtime.ui.runUntilIdle();
    EXPECT_EQ(coordinator->statusMessage().get(), CameraManager::permissionMissingText);
    EXPECT_EQ(sessionLog(), std::vector<std::string>{std::string("camera error: ") + CameraManager::permissionMissingText});
    EXPECT_EQ(hudPhase(), HUDPhase::failure);
    EXPECT_EQ(scanningChanges, 0);
    EXPECT_FALSE(coordinator->lastAttemptAt().get().has_value());
    EXPECT_FALSE(coordinator->lastAttemptSucceeded().get().has_value());
}

TEST_F(ScanSessionTest, AScanCancelledWhileTheCameraStartsReleasesItAndRecordsNothing) {
    // An undetermined status with requests held leaves the scan waiting on a pending access
    // request, so cancelScan lands during the camera start.
    capture.status = CaptureAuthorizationStatus::notDetermined;
    capture.holdAccessRequests = true;
    coordinator->startScan(false);
    runtime.ui.runUntilIdle();
    ASSERT_TRUE(capture.hasPendingAccessRequest());
    EXPECT_EQ(hudPhase(), HUDPhase::scanning);
    coordinator->cancelScan();
    EXPECT_EQ(hudPhase(), HUDPhase::hidden);

    // Granting access after the cancel must not start the camera or revive the scan.
    capture.answerAccessRequest(true);
    runtime.ui.advance(10s);
    EXPECT_FALSE(coordinator->camera().isRunning().get());
    EXPECT_FALSE(coordinator->isScanning().get());
    EXPECT_EQ(coordinator->statusMessage().get(), UnlockCoordinator::idleStatus);
    EXPECT_TRUE(sessionLog().empty());
}

TEST_F(ScanSessionTest, AScanCancelledDuringTheLoopLeavesThePreviousAttemptAndWritesNoOutcome) {
    defaults.put(AppSettings::scanWindowSecondsKey, std::int64_t{3});
    coordinator->startScan(false);
    // 4 s passes the 3-second window, so the first scan ends and leaves an attempt to compare
    // against.
    runtime.ui.advance(4s);
    const auto previousAt = coordinator->lastAttemptAt().get();
    ASSERT_TRUE(previousAt.has_value());
    markLog();

    coordinator->startScan(false);
    runtime.ui.advance(1s);
    ASSERT_TRUE(coordinator->isScanning().get());
    coordinator->cancelScan();
    runtime.ui.advance(10s);
    // The cancelled second scan leaves the first scan's attempt time in place.
    EXPECT_EQ(coordinator->lastAttemptAt().get(), previousAt);
    EXPECT_FALSE(coordinator->isScanning().get());
    EXPECT_FALSE(coordinator->camera().isRunning().get());
    EXPECT_TRUE(sessionLog().empty());
}

TEST_F(ScanSessionTest, AFullSizeCropThatFailsSkipsOnlyTheFramesLivenessAndTheScanRunsToItsEnd) {
    defaults.put(AppSettings::scanWindowSecondsKey, std::int64_t{3});
    // A detected face makes the frame reach the full-size crop, where the second lock fails.
    faceAnalyzer.setFaces({FakeFaceAnalyzer::face({0.3, 0.25, 0.4, 0.5})});
    // Both kinds run; for the unlock scan, the screen is locked so its checks pass.
    for (const bool unlock : {false, true}) {
        SCOPED_TRACE(unlock ? "unlock scan" : "test scan");
        sessionEvents.setScreenLocked(unlock);
        markLog();
        coordinator->startScan(unlock);
        runtime.ui.runUntilIdle();
        ASSERT_TRUE(coordinator->isScanning().get());
        // The generation is kept to show later that the scan ended by its window; the test's own
        // message ties a change to a cancel.
        const auto scanGeneration = coordinator->scanGeneration().get();

        // The camera's lock when it publishes the frame works; the crop's, the second, throws.
        CaptureSample sample;
        auto buffer = std::make_shared<FailingPixelBuffer>(cv::Mat(720, 1280, CV_8UC4, cv::Scalar(40, 80, 120, 255)), 2);
        sample.imageBuffer = buffer;
        capture.session->emit(std::move(sample));
        capture.session->drainQueue();
        runtime.ui.advance(20ms);  // the loop takes the frame
        // Exactly one background job is queued: the work on the emitted frame.
        ASSERT_EQ(runtime.background.pending(), 1u);
        runtime.background.runAll();
        runtime.ui.runUntilIdle();

        // Two lock attempts show that both the publish and the crop were tried, while the scan
        // keeps running with no "scan failed" line.
        EXPECT_EQ(buffer->locks(), 2);
        EXPECT_TRUE(coordinator->isScanning().get());
        EXPECT_EQ(logCount("live: crop failed, frame skipped"), 1u);
        EXPECT_EQ(logCount("scan failed: "), 0u);

        // 3 s more takes the clock past the window that started at this round's start.
        runtime.ui.advance(3s);  // to the end of the scan's window
        EXPECT_FALSE(coordinator->isScanning().get());
        EXPECT_FALSE(coordinator->camera().isRunning().get());
        EXPECT_EQ(coordinator->scanGeneration().get(), scanGeneration) << "ended by itself, not cancelled";
        EXPECT_EQ(hudPhase(), HUDPhase::failure);
        EXPECT_EQ(coordinator->statusMessage().get(), "얼굴이 감지되지 않았습니다.");
        EXPECT_EQ(coordinator->lastAttemptSucceeded().get(), std::optional<bool>(false));
        EXPECT_EQ(logCount("scan failed: "), 0u);
        EXPECT_EQ(sessionLog(), std::vector<std::string>{std::string("scan outcome=noResolution unlock=") +
                                                         (unlock ? "true" : "false") + " lastSim=-"});
        // 2 s after the failure, the HUD goes back to hidden, ready for the next round.
        runtime.ui.advance(2s);
        EXPECT_EQ(hudPhase(), HUDPhase::hidden);
    }
}

// The first scan starts at 0 s and the newer one at 1 s; the camera moves to owner token 2.
TEST_F(ScanSessionTest, ANewerScanOvertakesAnOlderOneWhichThenLeavesNoRecord) {
    defaults.put(AppSettings::scanWindowSecondsKey, std::int64_t{3});
    coordinator->startScan(false);
    runtime.ui.advance(1s);
    coordinator->startScan(true);  // the screen is locked for the newer one
    sessionEvents.setScreenLocked(true);
    runtime.ui.advance(1s);
    EXPECT_TRUE(coordinator->isScanning().get());
    EXPECT_EQ(coordinator->camera().ownerToken().get(), std::optional<std::int64_t>(2));
    EXPECT_TRUE(coordinator->camera().isRunning().get());

    // By 5 s, the newer scan's window (1 s to 4 s) has ended; only its outcome is logged, with
    // unlock=true, and the older scan logs none.
    runtime.ui.advance(3s);
    EXPECT_EQ(sessionLog(), std::vector<std::string>{"scan outcome=noResolution unlock=true lastSim=-"});
    EXPECT_FALSE(coordinator->camera().isRunning().get());
}

}  // namespace
}  // namespace orvanta::testing
