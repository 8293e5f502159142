// The scan session around the real scan loop on virtual time: the checks
// before it starts, the camera claim and its error, the window, the record of
// the attempt with its status text and log line, and scans that are cancelled
// or overtaken at each wait.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/app_settings.h"
#include "platform/capture/pixel_buffer.h"
#include "unlock/coordinator_fixture.h"
#include "unlock/unlock_hud.h"

namespace orvanta::testing {
namespace {

class ScanSessionTest : public CoordinatorTest {
protected:
    std::shared_ptr<UnlockCoordinator> coordinator;

    void SetUp() override {
        coordinator = makeCoordinator();
        markLog();
    }
    HUDPhase hudPhase() { return UnlockHUD::shared().phase().get(); }
    // The session's own lines since markLog (the camera and the indicator log theirs too).
    std::vector<std::string> sessionLog() {
        std::vector<std::string> lines;
        for (const std::string& line : newLog()) {
            if (line.rfind("scan outcome=", 0) == 0 || line.rfind("camera error: ", 0) == 0) lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(ScanSessionTest, ATestScanWithoutAFaceRunsItsWindowAndRecordsAFailedAttempt) {
    defaults.put(AppSettings::scanWindowSecondsKey, std::int64_t{3});
    const Date start = runtime.ui.wallNow();
    coordinator->startScan(false);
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
    EXPECT_GE(*coordinator->lastAttemptSeconds().get(), 3.0);
    EXPECT_LT(*coordinator->lastAttemptSeconds().get(), 3.1);
    ASSERT_TRUE(coordinator->lastAttemptAt().get().has_value());
    EXPECT_NEAR(coordinator->lastAttemptAt().get()->secondsSince(start), *coordinator->lastAttemptSeconds().get(),
                1e-9);
    EXPECT_EQ(hudPhase(), HUDPhase::failure);
    EXPECT_EQ(sessionLog(), std::vector<std::string>{"scan outcome=noResolution unlock=false lastSim=-"});
}

TEST_F(ScanSessionTest, WithoutAPipelineTheLoopEndsAtOnceWithAFailedAttempt) {
    modelRuntime.loadFailure = "gone";
    coordinator->setDeveloperMode(false);
    markLog();
    coordinator->startScan(false);
    runtime.ui.runUntilIdle();
    EXPECT_FALSE(coordinator->isScanning().get());
    EXPECT_EQ(coordinator->statusMessage().get(), "얼굴이 감지되지 않았습니다.");
    EXPECT_EQ(sessionLog(), std::vector<std::string>{"scan outcome=noResolution unlock=false lastSim=-"});
}

TEST_F(ScanSessionTest, AnUnlockScanWithTheScreenUnlockedDoesNothingAtAll) {
    coordinator->startScan(true);
    runtime.ui.advance(10s);
    EXPECT_EQ(hudPhase(), HUDPhase::hidden);
    EXPECT_FALSE(coordinator->camera().ownerToken().get().has_value());
    EXPECT_EQ(coordinator->statusMessage().get(), UnlockCoordinator::idleStatus);
    EXPECT_TRUE(sessionLog().empty());
}

TEST_F(ScanSessionTest, AnUnlockScanEndsWhenTheScreenIsUnlockedDuringTheLoop) {
    sessionEvents.setScreenLocked(true);
    coordinator->startScan(true);
    runtime.ui.runUntilIdle();
    EXPECT_EQ(coordinator->statusMessage().get(), "얼굴을 찾는 중…");
    sessionEvents.setScreenLocked(false);
    runtime.ui.advance(100ms);
    EXPECT_FALSE(coordinator->isScanning().get());
    EXPECT_EQ(coordinator->statusMessage().get(), "얼굴이 감지되지 않았습니다.");
    EXPECT_EQ(sessionLog(), std::vector<std::string>{"scan outcome=noResolution unlock=true lastSim=-"});
}

TEST_F(ScanSessionTest, ACameraErrorBecomesTheStatusTextAndNoAttemptIsRecorded) {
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
    capture.status = CaptureAuthorizationStatus::notDetermined;
    capture.holdAccessRequests = true;
    coordinator->startScan(false);
    runtime.ui.runUntilIdle();
    ASSERT_TRUE(capture.hasPendingAccessRequest());
    EXPECT_EQ(hudPhase(), HUDPhase::scanning);
    coordinator->cancelScan();
    EXPECT_EQ(hudPhase(), HUDPhase::hidden);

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
    runtime.ui.advance(4s);
    const auto previousAt = coordinator->lastAttemptAt().get();
    ASSERT_TRUE(previousAt.has_value());
    markLog();

    coordinator->startScan(false);
    runtime.ui.advance(1s);
    ASSERT_TRUE(coordinator->isScanning().get());
    coordinator->cancelScan();
    runtime.ui.advance(10s);
    EXPECT_EQ(coordinator->lastAttemptAt().get(), previousAt);
    EXPECT_FALSE(coordinator->isScanning().get());
    EXPECT_FALSE(coordinator->camera().isRunning().get());
    EXPECT_TRUE(sessionLog().empty());
}

// A full-size pixel buffer whose memory is gone once the frame has been
// published: the scan's full-size face crop throws.
class BufferGoneAfterPublishing final : public PixelBuffer {
public:
    BufferGoneAfterPublishing() : pixels_(cv::Mat(720, 1280, CV_8UC4, cv::Scalar(40, 80, 120, 255)), PixelFormat::bgra32) {}
    int width() const override { return pixels_.width(); }
    int height() const override { return pixels_.height(); }
    std::size_t bytesPerRow() const override { return pixels_.bytesPerRow(); }
    PixelFormat pixelFormat() const override { return pixels_.pixelFormat(); }
    const std::uint8_t* lockBaseAddressReadOnly() const override {
        if (locks_++ > 0) throw std::runtime_error("pixel buffer released");
        return pixels_.lockBaseAddressReadOnly();
    }
    void unlockBaseAddressReadOnly() const override { pixels_.unlockBaseAddressReadOnly(); }

private:
    MatPixelBuffer pixels_;
    mutable std::atomic<int> locks_{0};
};

TEST_F(ScanSessionTest, AFailureInTheFrameAnalysisEndsTheScanUnresolvedWithEverythingReleased) {
    faceAnalyzer.setFaces({FakeFaceAnalyzer::face({0.3, 0.25, 0.4, 0.5})});
    for (const bool unlock : {false, true}) {
        SCOPED_TRACE(unlock ? "unlock scan" : "test scan");
        sessionEvents.setScreenLocked(unlock);
        markLog();
        coordinator->startScan(unlock);
        runtime.ui.runUntilIdle();
        ASSERT_TRUE(coordinator->isScanning().get());
        const auto scanGeneration = coordinator->scanGeneration().get();

        CaptureSample sample;
        sample.imageBuffer = std::make_shared<BufferGoneAfterPublishing>();
        capture.session->emit(std::move(sample));
        capture.session->drainQueue();
        runtime.ui.advance(20ms);  // the loop takes the frame
        ASSERT_EQ(runtime.background.pending(), 1u);
        runtime.background.runAll();
        runtime.ui.runUntilIdle();

        EXPECT_FALSE(coordinator->isScanning().get());
        EXPECT_FALSE(coordinator->camera().isRunning().get());
        EXPECT_EQ(coordinator->scanGeneration().get(), scanGeneration) << "ended by itself, not cancelled";
        EXPECT_EQ(hudPhase(), HUDPhase::failure);
        EXPECT_EQ(coordinator->statusMessage().get(), "얼굴이 감지되지 않았습니다.");
        EXPECT_EQ(coordinator->lastAttemptSucceeded().get(), std::optional<bool>(false));
        EXPECT_EQ(logCount("scan failed: "), 1u);
        EXPECT_EQ(logCount("scan failed: pixel buffer released"), 1u);
        EXPECT_EQ(sessionLog(), std::vector<std::string>{std::string("scan outcome=noResolution unlock=") +
                                                         (unlock ? "true" : "false") + " lastSim=-"});
        runtime.ui.advance(2s);
        EXPECT_EQ(hudPhase(), HUDPhase::hidden);
    }
}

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

    runtime.ui.advance(3s);
    EXPECT_EQ(sessionLog(), std::vector<std::string>{"scan outcome=noResolution unlock=true lastSim=-"});
    EXPECT_FALSE(coordinator->camera().isRunning().get());
}

}  // namespace
}  // namespace orvanta::testing
