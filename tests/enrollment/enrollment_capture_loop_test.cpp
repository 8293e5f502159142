// The enrollment's capture loop on the fake camera and face analyzer, on
// virtual time: the camera claim by run generation, polling, one analysis at
// a time in the background, stale results dropped, stop, camera errors; and
// what analysing one frame gives.
#include <gtest/gtest.h>

#include <limits>

#include "camera/camera_manager.h"
#include "enrollment_test_support.h"
#include "support/fakes/fake_capture_system.h"
#include "support/fakes/fake_face_analyzer.h"
#include "support/fakes/unit_embedder.h"

namespace orvanta::testing {
namespace {

using Phase = EnrollmentController::Phase;
using namespace std::chrono_literals;

// Runs the enrollment capture loop on fake camera and face analysis over virtual time.
// runCaptureLoop is spawned on the UI executor, claims the camera with a token tied to its run
// generation, and polls for new frames. It sends at most one analysis to the background executor
// and applies the result on the UI executor only if the controller's revision is unchanged. stop,
// cancellation and camera errors all release the claim. firstToken is the camera owner token the
// first loop is expected to get; each later loop gets the next value.
constexpr std::int64_t firstToken = std::numeric_limits<std::int64_t>::min() + 1;

class EnrollmentCaptureLoopTest : public EnrollmentControllerTest {
protected:
    EnrollmentCaptureLoopTest() {
        // A large, near-frontal face, so that positioning accepts every frame.
        faceAnalyzer.setFaces({FakeFaceAnalyzer::face({0.35, 0.35, 0.3, 0.3}).withYaw(0.01f).withPitch(0.0f)});
    }
    TaskHandle startLoop() {
        // After spawning, draining the UI executor and the session queue lets the loop claim the
        // camera and start the session before the test looks.
        TaskHandle handle = spawn(controller->runCaptureLoop(camera, pipeline));
        runtime.ui.runUntilIdle();
        capture.session->drainQueue();
        return handle;
    }
    // One camera frame, published and current.
    void publish() {
        // A 640×480 BGRA sample; the session queue and then the UI executor have to run before it
        // becomes the current frame.
        capture.session->emit(FakeCaptureSystem::bgraSample(640, 480));
        capture.session->drainQueue();
        runtime.ui.runUntilIdle();
    }
    // Lets the loop find the frame (within one idle poll) and finish its analysis.
    void analyseCurrentFrame() {
        // 100 ms covers one idle poll, so the loop finds the frame. Running the background
        // executor does the analysis, and the UI pass applies its result.
        runtime.ui.advance(100ms);
        runtime.background.runAll();
        runtime.ui.runUntilIdle();
    }

    FakeCaptureSystem capture;
    std::shared_ptr<CameraManager> camera = CameraManager::create(capture);
    // The UnitEmbedder gives the embedding whose first element the scanning test expects to be
    // 1.0.
    std::shared_ptr<const FaceRecognitionPipeline> pipeline =
        std::make_shared<FaceRecognitionPipeline>(std::make_shared<UnitEmbedder>(), RecognitionModel::sface);
};

TEST_F(EnrollmentCaptureLoopTest, TheFirstLoopClaimsTheCameraWithItsGeneration) {
    const TaskHandle loop = startLoop();
    EXPECT_EQ(controller->runGeneration().get(), 1);
    EXPECT_EQ(controller->cameraOwner().get(), firstToken);
    EXPECT_TRUE(controller->running().get());
    EXPECT_EQ(camera->ownerToken().get(), firstToken);
    EXPECT_TRUE(camera->isRunning().get());

    // A newer loop takes over; the first one ends at its next check and leaves the state alone.
    const TaskHandle second = startLoop();
    // The second loop claims the camera with the next token.
    EXPECT_EQ(controller->cameraOwner().get(), firstToken + 1);
    // The first loop only notices it lost the camera at its next poll.
    runtime.ui.advance(100ms);
    EXPECT_TRUE(loop.isFinished());
    EXPECT_FALSE(second.isFinished());
    EXPECT_TRUE(controller->running().get());
    EXPECT_EQ(controller->cameraOwner().get(), firstToken + 1);
    // The old loop's stop carried its own stale token, so the camera ignored it and kept running
    // for the new owner.
    EXPECT_TRUE(camera->isRunning().get());  // its stop named a token that no longer owns the camera
}

TEST_F(EnrollmentCaptureLoopTest, NothingIsAnalysedOutsidePositioningAndScanning) {
    startLoop();
    publish();
    runtime.ui.advance(1s);
    runtime.background.runAll();
    // The controller starts in intro, where the loop never calls the detector.
    EXPECT_EQ(faceAnalyzer.detectCalls(), 0);
}

TEST_F(EnrollmentCaptureLoopTest, EachNewFrameIsAnalysedOnceAndFeedsPositioning) {
    startLoop();
    controller->startPositioning();
    publish();
    analyseCurrentFrame();
    EXPECT_EQ(faceAnalyzer.detectCalls(), 1);
    EXPECT_EQ(controller->frontMeasures().get().size(), 1u);
    // The same frame stays current: it is not analysed again.
    runtime.ui.advance(1s);
    runtime.background.runAll();
    EXPECT_EQ(faceAnalyzer.detectCalls(), 1);

    // Seven more frames make eight still frames, which ends positioning with the baseline taken
    // from the fixture's face.
    for (int i = 0; i < 7; ++i) {
        publish();
        analyseCurrentFrame();
    }
    EXPECT_EQ(controller->phase().get(), Phase::scanning);
    EXPECT_TRUE(logged("enroll positioned: baseline yaw=0.010 pitch=0.000 from 8 still frames"));
}

TEST_F(EnrollmentCaptureLoopTest, ScanningFramesCarryTheirEmbeddingIntoSamples) {
    startLoop();
    // After positioning at yaw 0.01, a face turned 0.12 away is expected to record pose "s2" and
    // fill ticks 15 to 17.
    positionAt(0.01, 0.0);
    faceAnalyzer.setFaces({FakeFaceAnalyzer::face({0.35, 0.35, 0.3, 0.3}).withYaw(0.01f - 0.12f).withPitch(0.0f)});
    publish();
    analyseCurrentFrame();
    ASSERT_EQ(controller->samples().get().size(), 1u);
    EXPECT_EQ(controller->samples().get()[0].pose, "s2");
    EXPECT_EQ(controller->samples().get()[0].embedding[0], 1.0f);
    EXPECT_EQ(controller->filledTicks().get(), (std::set<int>{15, 16, 17}));
}

TEST_F(EnrollmentCaptureLoopTest, OnlyOneAnalysisIsInFlightAndFramesMeanwhileAreSkipped) {
    startLoop();
    controller->startPositioning();
    publish();
    runtime.ui.advance(100ms);
    EXPECT_EQ(runtime.background.pending(), 1u);
    // These two frames arrive while an analysis is still pending. No second job is queued, and the
    // middle frame is never analysed.
    publish();
    publish();
    runtime.ui.advance(300ms);
    EXPECT_EQ(runtime.background.pending(), 1u);
    runtime.background.runAll();
    runtime.ui.runUntilIdle();
    EXPECT_EQ(controller->frontMeasures().get().size(), 1u);
    // The next iteration takes the newest frame at once.
    EXPECT_EQ(runtime.background.pending(), 1u);
    runtime.background.runAll();
    runtime.ui.runUntilIdle();
    EXPECT_EQ(controller->frontMeasures().get().size(), 2u);
    // Three frames were published but only two were detected.
    EXPECT_EQ(faceAnalyzer.detectCalls(), 2);
}

TEST_F(EnrollmentCaptureLoopTest, ATransitionDuringAnAnalysisDropsItsResult) {
    startLoop();
    controller->startPositioning();
    publish();
    runtime.ui.advance(100ms);
    ASSERT_EQ(runtime.background.pending(), 1u);
    // The detector still runs, but its result comes back under an old revision and is thrown away.
    controller->startPositioning();  // a new revision: the analysis in flight is stale
    runtime.background.runAll();
    runtime.ui.runUntilIdle();
    EXPECT_EQ(faceAnalyzer.detectCalls(), 1);
    EXPECT_TRUE(controller->frontMeasures().get().empty());

    // The same happens on a reset.
    publish();
    runtime.ui.advance(100ms);
    ASSERT_EQ(runtime.background.pending(), 1u);
    // reset bumps the revision as well and returns the phase to intro.
    controller->reset();
    runtime.background.runAll();
    runtime.ui.runUntilIdle();
    EXPECT_TRUE(controller->frontMeasures().get().empty());
    EXPECT_EQ(controller->phase().get(), Phase::intro);
}

TEST_F(EnrollmentCaptureLoopTest, StopReleasesTheCameraAndDropsTheAnalysisInFlight) {
    const TaskHandle loop = startLoop();
    controller->startPositioning();
    publish();
    runtime.ui.advance(100ms);
    ASSERT_EQ(runtime.background.pending(), 1u);

    // stop takes effect at once: running, the owner and both the camera and the session are off
    // before the pending analysis ends.
    controller->stop(*camera);
    EXPECT_FALSE(controller->running().get());
    EXPECT_FALSE(controller->cameraOwner().get());
    EXPECT_FALSE(camera->isRunning().get());
    EXPECT_FALSE(capture.session->isRunning());

    runtime.background.runAll();
    runtime.ui.runUntilIdle();
    EXPECT_TRUE(loop.isFinished());
    EXPECT_TRUE(controller->frontMeasures().get().empty());
    // A second stop finds nothing to release and changes nothing.
    controller->stop(*camera);  // harmless a second time
    EXPECT_FALSE(controller->running().get());
}

TEST_F(EnrollmentCaptureLoopTest, CancellingTheLoopsTaskReleasesTheCamera) {
    const TaskHandle loop = startLoop();
    // After cancellation the loop ends at its next poll and releases the camera the same way stop
    // does.
    loop.cancel();
    runtime.ui.advance(100ms);
    EXPECT_TRUE(loop.isFinished());
    EXPECT_FALSE(controller->running().get());
    EXPECT_FALSE(controller->cameraOwner().get());
    EXPECT_FALSE(camera->isRunning().get());
}

TEST_F(EnrollmentCaptureLoopTest, ACameraErrorAtTheStartEndsTheLoopWithItsText) {
    // With authorization denied, the loop ends while starting and reports the camera's permission
    // text.
    capture.status = CaptureAuthorizationStatus::denied;
    const TaskHandle loop = startLoop();
    EXPECT_TRUE(loop.isFinished());
    EXPECT_EQ(controller->errorMessage().get(), std::string(CameraManager::permissionMissingText));
    EXPECT_FALSE(controller->running().get());
    EXPECT_FALSE(controller->cameraOwner().get());
    // The error does not block the controller's phase changes.
    controller->startPositioning();
    EXPECT_EQ(controller->phase().get(), Phase::positioning);
}

struct AnalysisCase {
    const char* name;
    FakeFaceAnalyzer::ScriptedFace face;
    bool wantsEmbedding;
    bool hasPose;
    bool hasRecognition;
};

TEST_F(EnrollmentCaptureLoopTest, AnAnalysisEmbedsOnlyQualifiedFacesWhileScanning) {
    const NormalizedRect box{0.35, 0.35, 0.3, 0.3};
    // The face is always reported. A pose needs both yaw and pitch. A recognition needs
    // wantsEmbedding, a box wider than 0.14 and quality of at least 0.45, since 0.44 is refused
    // and 0.45 accepted.
    const AnalysisCase cases[] = {
        {"scanning, qualified", FakeFaceAnalyzer::face(box).withYaw(0.1f).withPitch(0.0f), true, true, true},
        {"positioning", FakeFaceAnalyzer::face(box).withYaw(0.1f).withPitch(0.0f), false, true, false},
        {"0.14 wide", FakeFaceAnalyzer::face({0.43, 0.43, 0.14, 0.14}).withYaw(0.1f).withPitch(0.0f), true, true,
         false},
        {"quality 0.44", FakeFaceAnalyzer::face(box).withYaw(0.1f).withPitch(0.0f).withQuality(0.44f), true, true,
         false},
        {"quality 0.45", FakeFaceAnalyzer::face(box).withYaw(0.1f).withPitch(0.0f).withQuality(0.45f), true, true,
         true},
        {"no pitch", FakeFaceAnalyzer::face(box).withYaw(0.1f), true, false, false},
    };
    const CameraFrame frame(1, Image::filled(640, 480, cv::Scalar(40, 80, 120, 255)), nullptr, {});
    for (const AnalysisCase& c : cases) {
        SCOPED_TRACE(c.name);
        faceAnalyzer.setFaces({c.face});
        // analyzeFrame is static and synchronous, so one frame can be checked without running the
        // loop.
        const EnrollmentFrameAnalysis analysis = EnrollmentController::analyzeFrame(frame, *pipeline, c.wantsEmbedding);
        EXPECT_TRUE(analysis.face.has_value());
        EXPECT_EQ(analysis.pose.has_value(), c.hasPose);
        EXPECT_EQ(analysis.recognition.has_value(), c.hasRecognition);
    }
}

TEST_F(EnrollmentCaptureLoopTest, AnAnalysisTakesTheLargestFaceAndSurvivesDetectionFailures) {
    const CameraFrame frame(1, Image::filled(640, 480, cv::Scalar(40, 80, 120, 255)), nullptr, {});
    // The smaller face comes first in the list, yet the pose must come from the larger 0.4-wide
    // box.
    faceAnalyzer.setFaces({FakeFaceAnalyzer::face({0.1, 0.1, 0.2, 0.2}).withYaw(0.3f).withPitch(0.0f),
                       FakeFaceAnalyzer::face({0.4, 0.4, 0.4, 0.4}).withYaw(-0.2f).withPitch(0.1f)});
    const EnrollmentFrameAnalysis largest = EnrollmentController::analyzeFrame(frame, *pipeline, false);
    ASSERT_TRUE(largest.pose);
    EXPECT_NEAR(largest.pose->yaw, -0.2, 1e-6);
    EXPECT_NEAR(largest.pose->pitch, 0.1, 1e-6);

    // The queued failure makes the next detection fail, and analyzeFrame returns an empty analysis
    // instead of throwing.
    faceAnalyzer.queueDetectionFailure("no detector");
    const EnrollmentFrameAnalysis failed = EnrollmentController::analyzeFrame(frame, *pipeline, true);
    EXPECT_FALSE(failed.face || failed.pose || failed.recognition);

    // No faces at all gives the same empty analysis.
    faceAnalyzer.setFaces({});
    const EnrollmentFrameAnalysis none = EnrollmentController::analyzeFrame(frame, *pipeline, true);
    EXPECT_FALSE(none.face || none.pose || none.recognition);
}

}  // namespace
}  // namespace orvanta::testing
