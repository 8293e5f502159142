// CameraManager on the fake capture seam: owner tokens, permission, device
// choice, one-time configuration, and frames across stops and restarts.
#include "camera/camera_manager.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "support/fakes/fake_capture_system.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

using testing::FakeCaptureDevice;
using testing::FakeCaptureSystem;

// A token far from the small positive tokens the other tests use, so the two owners never collide.
constexpr std::int64_t enrollmentToken = std::numeric_limits<std::int64_t>::min() + 1;

// The text a user without camera access reads: on Linux, access comes with the video group.
const std::string permissionText = "카메라 권한이 없습니다. 사용자를 video 그룹에 추가한 뒤 다시 로그인해 주세요.";

// Inherits TestEnvironment, so runtime, log and spawn are used directly. That base is constructed
// before the members below.
class CameraManagerTest : protected orvanta::testing::TestEnvironment, public ::testing::Test {
protected:
    // Starts the camera for `token` and lets the queued session start run.
    void start(std::optional<std::int64_t> token) {
        // spawn runs the task returned by start on the user-interface runtime. runUntilIdle
        // carries it through the permission check, and drainQueue then runs the session work it
        // queued. After this, the session has started or the failure has been recorded.
        spawn(camera->start(token));
        runtime.ui.runUntilIdle();
        capture.session->drainQueue();
    }
    // One sample through the session queue and onto the user-interface thread.
    void publish(CaptureSample sample = FakeCaptureSystem::bgraSample(1280, 720)) {
        // Follows the path a frame takes: the sample is handed to the session, its queue runs the
        // delegate, and the delivery posted to the user-interface runtime is then run.
        capture.session->emit(std::move(sample));
        capture.session->drainQueue();
        runtime.ui.runUntilIdle();
    }
    // value() throws std::bad_optional_access when no frame is current, so this is only called
    // where a frame is expected.
    std::uint64_t currentId() const { return camera->currentFrame().get().value().id(); }

    FakeCaptureSystem capture;
    // Declared after capture, so the fake exists when create receives it and outlives the manager.
    std::shared_ptr<CameraManager> camera = CameraManager::create(capture);
};

TEST_F(CameraManagerTest, CreationTouchesNothing) {
    // statusQueries counts permission checks, so 0 shows that creation asked nothing.
    EXPECT_EQ(capture.statusQueries, 0);
    EXPECT_EQ(capture.session->beginCount, 0);
    EXPECT_TRUE(capture.openedDevices.empty());
    EXPECT_EQ(camera->permission().get(), CameraPermission::notDetermined);
    EXPECT_FALSE(camera->isRunning().get());
    EXPECT_FALSE(camera->currentFrame().get().has_value());
    EXPECT_FALSE(camera->errorMessage().get().has_value());
    EXPECT_FALSE(camera->isConfigured().get());
    EXPECT_FALSE(camera->ownerToken().get().has_value());
}

TEST_F(CameraManagerTest, FirstStartConfiguresTheSessionAndStartsIt) {
    start(5);

    EXPECT_EQ(camera->permission().get(), CameraPermission::granted);
    EXPECT_FALSE(camera->errorMessage().get().has_value());
    EXPECT_TRUE(camera->isRunning().get());
    EXPECT_TRUE(camera->isConfigured().get());
    EXPECT_EQ(camera->ownerToken().get(), 5);

    const auto& session = *capture.session;
    EXPECT_EQ(session.beginCount, 1);
    EXPECT_EQ(session.commitCount, 1);
    EXPECT_EQ(session.preset, CaptureSessionPreset::hd1280x720);
    ASSERT_EQ(session.inputs.size(), 1u);
    EXPECT_EQ(session.inputs[0]->device()->uniqueId(), "front");
    ASSERT_NE(session.output, nullptr);
    // The output asks for BGRA at 1280×720, the size the logged "output=1280x720" refers to.
    EXPECT_EQ(session.output->videoSettings(), (VideoOutputSettings{PixelFormat::bgra32, 1280, 720}));
    EXPECT_TRUE(session.output->alwaysDiscardsLateVideoFrames());
    EXPECT_NE(session.output->sampleBufferDelegate(), nullptr);
    EXPECT_NE(session.output->sampleBufferCallbackQueue(), nullptr);
    EXPECT_EQ(session.startCount, 1);
    EXPECT_TRUE(session.isRunning());
    EXPECT_EQ(&camera->session(), capture.session.get());

    // Configuration logs exactly one line, naming the preset, the device's active format and the
    // requested output size.
    EXPECT_EQ(log.messages(), std::vector<std::string>{
                                  "camera configured: preset=1280x720 activeFormat=1280x720 output=1280x720 requested"});
}

TEST_F(CameraManagerTest, TheLastStartOwnsTheCamera) {
    start(5);
    start(enrollmentToken);

    camera->stop(5);  // no longer the owner
    capture.session->drainQueue();
    EXPECT_TRUE(camera->isRunning().get());
    EXPECT_EQ(capture.session->stopCount, 0);

    camera->stop(enrollmentToken);
    capture.session->drainQueue();
    EXPECT_FALSE(camera->isRunning().get());
    EXPECT_EQ(capture.session->stopCount, 1);
    EXPECT_EQ(camera->ownerToken().get(), enrollmentToken);  // never cleared

    start(7);
    camera->stop(std::nullopt);  // no token: always stops
    capture.session->drainQueue();
    EXPECT_FALSE(camera->isRunning().get());
    EXPECT_EQ(capture.session->stopCount, 2);
    EXPECT_EQ(camera->ownerToken().get(), 7);
}

TEST_F(CameraManagerTest, AStopWithATokenBeforeAnyStartStops) {
    int frameSets = 0;
    Subscription watch = camera->currentFrame().subscribe([&] { ++frameSets; });
    camera->stop(3);  // no token recorded yet, so nobody else owns the camera
    // Stopping sets the current frame to empty, and every set notifies, even from empty to empty.
    EXPECT_EQ(frameSets, 1);
    EXPECT_FALSE(camera->isRunning().get());
    EXPECT_FALSE(camera->ownerToken().get().has_value());

    start(4);
    camera->stop(3);  // now token 4 owns it
    // Still 1: a stop from a token that does not own the camera leaves the frame alone.
    EXPECT_EQ(frameSets, 1);
    EXPECT_TRUE(camera->isRunning().get());
}

TEST_F(CameraManagerTest, ASecondStartKeepsRunningRecordsItsTokenAndConfiguresNothing) {
    start(1);
    start(2);
    EXPECT_TRUE(camera->isRunning().get());
    EXPECT_EQ(camera->ownerToken().get(), 2);
    EXPECT_EQ(capture.session->startCount, 1);  // the session already ran
    EXPECT_EQ(capture.session->beginCount, 1);
    EXPECT_EQ(capture.openedDevices.size(), 1u);
    EXPECT_EQ(capture.statusQueries, 2);  // the permission is asked on every start
}

TEST_F(CameraManagerTest, IsRunningNotifiesOnlyOnChange) {
    int changes = 0;
    Subscription watch = camera->isRunning().subscribe([&] { ++changes; });
    start(1);
    start(2);
    // The second start finds the camera already running, so it causes no change; the second stop
    // finds it stopped.
    EXPECT_EQ(changes, 1);
    camera->stop(std::nullopt);
    camera->stop(std::nullopt);
    EXPECT_EQ(changes, 2);
}

// Both statuses are expected to surface as CameraPermission::denied.
class DeniedPermissionTest : public CameraManagerTest,
                             public ::testing::WithParamInterface<CaptureAuthorizationStatus> {};

TEST_P(DeniedPermissionTest, LeavesTheRunningSessionAloneButRecordsTheToken) {
    start(1);
    // The status changes only after the first start, so the session is already running when the
    // denial is seen.
    capture.status = GetParam();
    start(7);

    EXPECT_EQ(camera->permission().get(), CameraPermission::denied);
    EXPECT_EQ(camera->errorMessage().get(), permissionText);
    EXPECT_TRUE(camera->isRunning().get());
    EXPECT_TRUE(capture.session->isRunning());
    EXPECT_EQ(capture.session->stopCount, 0);
    EXPECT_EQ(camera->ownerToken().get(), 7);
}

TEST_P(DeniedPermissionTest, NeverConfiguresAStoppedCamera) {
    capture.status = GetParam();
    start(4);

    EXPECT_EQ(camera->errorMessage().get(), permissionText);
    EXPECT_FALSE(camera->isRunning().get());
    EXPECT_FALSE(camera->isConfigured().get());
    // beginCount 0 shows configuration never began.
    EXPECT_EQ(capture.session->beginCount, 0);
    EXPECT_EQ(capture.session->startCount, 0);
    EXPECT_EQ(camera->ownerToken().get(), 4);
}

INSTANTIATE_TEST_SUITE_P(DeniedAndRestricted, DeniedPermissionTest,
                         ::testing::Values(CaptureAuthorizationStatus::denied, CaptureAuthorizationStatus::restricted),
                         [](const auto& info) {
                             return info.param == CaptureAuthorizationStatus::denied ? "denied" : "restricted";
                         });

TEST_F(CameraManagerTest, AnUndecidedPermissionWaitsForTheAnswer) {
    capture.status = CaptureAuthorizationStatus::notDetermined;
    // The fake keeps its access request open until answerAccessRequest is called, so the start
    // waits in between.
    capture.holdAccessRequests = true;
    spawn(camera->start(1));
    runtime.ui.runUntilIdle();
    ASSERT_TRUE(capture.hasPendingAccessRequest());
    EXPECT_EQ(camera->permission().get(), CameraPermission::notDetermined);
    EXPECT_FALSE(camera->isRunning().get());
    // The token is recorded before the answer arrives.
    EXPECT_EQ(camera->ownerToken().get(), 1);

    // The answer resumes the waiting start on the runtime; draining the queue afterwards runs the
    // session start it queued.
    capture.answerAccessRequest(true);
    runtime.ui.runUntilIdle();
    capture.session->drainQueue();
    EXPECT_EQ(camera->permission().get(), CameraPermission::granted);
    EXPECT_TRUE(camera->isRunning().get());
    EXPECT_EQ(capture.session->startCount, 1);
}

TEST_F(CameraManagerTest, ARefusedRequestIsADenial) {
    capture.status = CaptureAuthorizationStatus::notDetermined;
    capture.accessGranted = false;
    start(1);
    EXPECT_EQ(capture.accessRequests, 1);
    EXPECT_EQ(camera->permission().get(), CameraPermission::denied);
    EXPECT_EQ(camera->errorMessage().get(), permissionText);
    EXPECT_FALSE(camera->isRunning().get());
}

TEST_F(CameraManagerTest, TheAnswerMayComeFromAnotherThread) {
    capture.status = CaptureAuthorizationStatus::notDetermined;
    capture.holdAccessRequests = true;
    spawn(camera->start(1));
    runtime.ui.runUntilIdle();
    // The answer comes from a thread other than the one running the runtime. runUntil turns the
    // runtime until the camera reports running, and fails if it never does.
    std::thread answering([this] { capture.answerAccessRequest(true); });
    answering.join();
    ASSERT_TRUE(runtime.ui.runUntil([&] { return camera->isRunning().get(); }));
    EXPECT_EQ(camera->permission().get(), CameraPermission::granted);
}

TEST_F(CameraManagerTest, AnotherClientMayTakeTheCameraWhileThePromptIsOpen) {
    capture.status = CaptureAuthorizationStatus::notDetermined;
    capture.holdAccessRequests = true;
    spawn(camera->start(1));  // the scan asks for access
    runtime.ui.runUntilIdle();

    capture.status = CaptureAuthorizationStatus::authorized;
    // This start finds the status already authorized, so it runs to the end while the first start
    // is still waiting.
    start(enrollmentToken);  // the enrollment starts meanwhile
    capture.answerAccessRequest(true);
    runtime.ui.runUntilIdle();
    capture.session->drainQueue();

    EXPECT_TRUE(camera->isRunning().get());
    // The enrollment's token stays the owner even though the scan's answer came afterwards.
    EXPECT_EQ(camera->ownerToken().get(), enrollmentToken);
    camera->stop(1);  // the scan no longer owns it
    EXPECT_TRUE(camera->isRunning().get());
    camera->stop(enrollmentToken);
    EXPECT_FALSE(camera->isRunning().get());
}

TEST_F(CameraManagerTest, WithoutAFrontCameraAnotherCameraIsUsed) {
    capture.frontCamera = nullptr;
    // Only a non-front device is present.
    capture.anyCamera = std::make_shared<FakeCaptureDevice>("usb");
    start(1);
    EXPECT_TRUE(camera->isRunning().get());
    EXPECT_EQ(capture.openedDevices, std::vector<std::string>{"usb"});
    ASSERT_EQ(capture.session->inputs.size(), 1u);
    EXPECT_EQ(capture.session->inputs[0]->device()->uniqueId(), "usb");
}

TEST_F(CameraManagerTest, TheFrontCameraComesFirst) {
    capture.anyCamera = std::make_shared<FakeCaptureDevice>("usb");
    start(1);
    // Only the front camera is opened; the other device is never touched.
    EXPECT_EQ(capture.openedDevices, std::vector<std::string>{"front"});
}

TEST_F(CameraManagerTest, NoCameraAtAllIsReportedAndTheNextStartTriesAgain) {
    capture.frontCamera = nullptr;
    start(1);
    // With no device at all, nothing is configured and the session is never begun.
    EXPECT_EQ(camera->errorMessage().get(), std::string(CameraManager::noCameraText));
    EXPECT_FALSE(camera->isRunning().get());
    EXPECT_FALSE(camera->isConfigured().get());
    EXPECT_EQ(capture.session->beginCount, 0);
    EXPECT_EQ(capture.session->startCount, 0);

    capture.anyCamera = std::make_shared<FakeCaptureDevice>("usb");  // plugged in
    start(2);
    EXPECT_FALSE(camera->errorMessage().get().has_value());
    EXPECT_TRUE(camera->isRunning().get());
    EXPECT_TRUE(camera->isConfigured().get());
    EXPECT_EQ(capture.session->startCount, 1);
}

TEST_F(CameraManagerTest, AnInputThatCannotBeOpenedIsReportedAndTheNextStartTriesAgain) {
    // The device is found, but opening its input fails.
    capture.openInputFails = true;
    start(1);
    EXPECT_EQ(camera->errorMessage().get(), std::string(CameraManager::cannotOpenCameraText));
    EXPECT_FALSE(camera->isRunning().get());
    EXPECT_FALSE(camera->isConfigured().get());
    EXPECT_EQ(capture.session->beginCount, 0);

    capture.openInputFails = false;
    start(1);
    EXPECT_FALSE(camera->errorMessage().get().has_value());
    EXPECT_TRUE(camera->isRunning().get());
    // Both attempts opened a device, the failed one included.
    EXPECT_EQ(capture.openedDevices.size(), 2u);
}

TEST_F(CameraManagerTest, TheErrorTextIsClearedOnlyOncePermissionIsGranted) {
    capture.frontCamera = nullptr;
    start(1);
    ASSERT_EQ(camera->errorMessage().get(), std::string(CameraManager::noCameraText));

    int changes = 0;
    Subscription watch = camera->errorMessage().subscribe([&] { ++changes; });
    capture.status = CaptureAuthorizationStatus::denied;
    start(2);
    EXPECT_EQ(camera->errorMessage().get(), permissionText);
    EXPECT_EQ(changes, 1);  // replaced, never cleared in between

    capture.status = CaptureAuthorizationStatus::authorized;
    capture.frontCamera = std::make_shared<FakeCaptureDevice>("front");
    start(3);
    // The error is cleared once access is granted and a camera opens.
    EXPECT_FALSE(camera->errorMessage().get().has_value());
}

TEST_F(CameraManagerTest, RefusedInputsAndOutputsAreNotReported) {
    // The session refuses both the input and the output. The manager still counts itself
    // configured and reports no error.
    capture.session->acceptsInput = false;
    capture.session->acceptsOutput = false;
    start(1);
    EXPECT_TRUE(capture.session->inputs.empty());
    EXPECT_EQ(capture.session->output, nullptr);
    EXPECT_FALSE(camera->errorMessage().get().has_value());
    EXPECT_TRUE(camera->isConfigured().get());
    EXPECT_TRUE(camera->isRunning().get());
}

struct PresetCase {
    std::set<CaptureSessionPreset> accepted;
    CaptureSessionPreset expected;
    // asked is the order in which the manager offered presets to the session; accepted is what the
    // session allows.
    std::vector<CaptureSessionPreset> asked;
    std::string logged;
};

void PrintTo(const PresetCase& c, std::ostream* os) { *os << "preset " << static_cast<int>(c.expected); }

class PresetTest : public CameraManagerTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(PresetTest, TakesTheFirstAcceptedPresetElseHigh) {
    capture.session->acceptedPresets = GetParam().accepted;
    // An active format of 640×480 shows that the log reports the device format separately from the
    // preset.
    capture.frontCamera->setActiveFormat({640, 480, {{30, 30}}});
    start(1);
    EXPECT_EQ(capture.session->preset, GetParam().expected);
    EXPECT_EQ(capture.session->presetsAsked, GetParam().asked);  // high is set without asking
    EXPECT_EQ(log.messages(), std::vector<std::string>{GetParam().logged});
}

// 720p accepted: it is offered alone. Only VGA: 720p is offered, then VGA. Neither: both are
// offered, and high is then set without being offered.
INSTANTIATE_TEST_SUITE_P(
    Fallbacks, PresetTest,
    ::testing::Values(
        PresetCase{{CaptureSessionPreset::hd1280x720, CaptureSessionPreset::vga640x480},
                   CaptureSessionPreset::hd1280x720,
                   {CaptureSessionPreset::hd1280x720},
                   "camera configured: preset=1280x720 activeFormat=640x480 output=1280x720 requested"},
        PresetCase{{CaptureSessionPreset::vga640x480},
                   CaptureSessionPreset::vga640x480,
                   {CaptureSessionPreset::hd1280x720, CaptureSessionPreset::vga640x480},
                   "camera configured: preset=640x480 activeFormat=640x480 output=1280x720 requested"},
        PresetCase{{},
                   CaptureSessionPreset::high,
                   {CaptureSessionPreset::hd1280x720, CaptureSessionPreset::vga640x480},
                   "camera configured: preset=high activeFormat=640x480 output=1280x720 requested"}),
    [](const auto& info) { return std::string(info.index == 0 ? "hd" : info.index == 1 ? "vgaOnly" : "neither"); });

struct FrameRateCase {
    std::string name;
    std::vector<FrameRateRange> ranges;
    bool lockSucceeds;
    int lockAttempts;
    // durationsSet lists the minimum frame durations written to the device; {1, 15} is one
    // fifteenth of a second.
    std::vector<FrameDuration> durationsSet;
};

void PrintTo(const FrameRateCase& c, std::ostream* os) { *os << c.name; }

class FrameRateCapTest : public CameraManagerTest, public ::testing::WithParamInterface<FrameRateCase> {};

// A range holds 15 when its minimum is at most 15 and its maximum at least 15. {30,30} does not,
// so the second range serves. With {15,30} first, the device is set once and {1,15} is never
// reached.
TEST_P(FrameRateCapTest, CapsAtFifteenThroughTheFirstRangeThatHoldsIt) {
    const FrameRateCase& c = GetParam();
    capture.frontCamera->setActiveFormat({1280, 720, c.ranges});
    capture.frontCamera->lockSucceeds = c.lockSucceeds;
    start(1);
    EXPECT_EQ(capture.frontCamera->lockAttempts, c.lockAttempts);
    EXPECT_EQ(capture.frontCamera->minFrameDurationsSet, c.durationsSet);
    // The device is unlocked again after configuring, whether or not a duration was set.
    EXPECT_FALSE(capture.frontCamera->locked);
    EXPECT_TRUE(camera->isConfigured().get());  // configured with or without a cap
    EXPECT_TRUE(camera->isRunning().get());
}

// A failed lock still counts one attempt but writes no duration. Ranges without 15 are never
// locked.
INSTANTIATE_TEST_SUITE_P(
    Ranges, FrameRateCapTest,
    ::testing::Values(FrameRateCase{"wide", {{1, 30}}, true, 1, {{1, 15}}},
                      FrameRateCase{"secondRange", {{30, 30}, {5, 30}}, true, 1, {{1, 15}}},
                      FrameRateCase{"exact", {{15, 15}}, true, 1, {{1, 15}}},
                      FrameRateCase{"onlyTheFirstMatchCounts", {{15, 30}, {1, 15}}, true, 1, {{1, 15}}},
                      FrameRateCase{"noMatch", {{30, 30}, {60, 60}}, true, 0, {}},
                      FrameRateCase{"noRanges", {}, true, 0, {}},
                      FrameRateCase{"lockFails", {{1, 30}}, false, 1, {}}),
    [](const auto& info) { return info.param.name; });

// ---- frames ----------------------------------------------------------------

TEST_F(CameraManagerTest, FramesAreNumberedOneAfterAnother) {
    start(1);
    publish();
    // Numbering starts at 1.
    EXPECT_EQ(currentId(), 1u);
    publish();
    EXPECT_EQ(currentId(), 2u);
}

TEST_F(CameraManagerTest, ASampleWithoutAPictureTakesNoNumber) {
    start(1);
    publish(CaptureSample{});  // no image buffer
    EXPECT_FALSE(camera->currentFrame().get().has_value());
    CaptureSample unreadable;
    unreadable.imageBuffer = std::make_shared<MatPixelBuffer>(cv::Mat(), PixelFormat::bgra32);  // no base address
    publish(unreadable);
    EXPECT_FALSE(camera->currentFrame().get().has_value());
    publish();
    // Id 1: the two samples without pixels took no number.
    EXPECT_EQ(currentId(), 1u);
}

TEST_F(CameraManagerTest, NumberingGoesOnAcrossStopAndRestart) {
    start(1);
    publish();
    publish();
    camera->stop(1);
    // Stop clears the current frame but not the counter.
    EXPECT_FALSE(camera->currentFrame().get().has_value());
    start(2);
    EXPECT_FALSE(camera->currentFrame().get().has_value());  // empty until the next frame
    publish();
    // 3 continues from the two frames before the stop.
    EXPECT_EQ(currentId(), 3u);
}

TEST_F(CameraManagerTest, EveryFrameIsDeliveredOnceAndEverySetNotifies) {
    start(1);
    int notifications = 0;
    Subscription watch = camera->currentFrame().subscribe([&] { ++notifications; });
    // Three samples are emitted before any draining, so they cannot replace one another on the
    // way.
    for (int i = 0; i < 3; ++i) capture.session->emit(FakeCaptureSystem::bgraSample(640, 480));
    capture.session->drainQueue();
    EXPECT_EQ(runtime.ui.pendingPosts(), 3u);  // one delivery per frame, nothing coalesced
    runtime.ui.runUntilIdle();
    EXPECT_EQ(notifications, 3);
    EXPECT_EQ(currentId(), 3u);

    camera->stop(std::nullopt);
    camera->stop(std::nullopt);  // none to none still notifies
    // Three frame sets plus two stops makes 5.
    EXPECT_EQ(notifications, 5);
}

TEST_F(CameraManagerTest, AFrameCarriesItsBufferAndTheInstantItWasBuilt) {
    start(1);
    // The virtual clock is moved off its start, so capturedAt cannot match by chance.
    runtime.ui.advance(std::chrono::milliseconds(1500));
    const CaptureSample sample = FakeCaptureSystem::bgraSample(1280, 720);
    publish(sample);
    const CameraFrame& frame = *camera->currentFrame().get();
    EXPECT_EQ(frame.native(), sample.imageBuffer);  // the same buffer, not a copy
    EXPECT_EQ(frame.image().width(), 640);
    // The displayed image is half the 1280×720 buffer on each axis.
    EXPECT_EQ(frame.image().height(), 360);
    EXPECT_EQ(frame.capturedAt(), runtime.ui.now());
}

TEST_F(CameraManagerTest, ADeliveryStartedBeforeAStopLandsAfterIt) {
    start(1);
    capture.session->emit(FakeCaptureSystem::bgraSample(1280, 720));
    capture.session->drainQueue();  // published, delivery not yet run
    camera->stop(1);
    // The stop cleared the frame while the delivery was still posted.
    EXPECT_FALSE(camera->currentFrame().get().has_value());
    runtime.ui.runUntilIdle();
    ASSERT_TRUE(camera->currentFrame().get().has_value());
    // The delivery runs after the stop, so a frame appears on a stopped camera.
    EXPECT_EQ(currentId(), 1u);
    EXPECT_FALSE(camera->isRunning().get());
}

TEST_F(CameraManagerTest, StopAndWaitReturnsOnceTheSessionHasStopped) {
    start(1);
    camera->stopAndWait(1);
    EXPECT_EQ(capture.session->stopCount, 1);  // no drain needed
    EXPECT_FALSE(capture.session->isRunning());
    EXPECT_FALSE(camera->isRunning().get());
    EXPECT_FALSE(camera->currentFrame().get().has_value());
}

TEST_F(CameraManagerTest, StopAndWaitWithAnotherOwnersTokenDoesNothing) {
    start(1);
    start(2);
    // Token 2 took ownership, so token 1's stopAndWait neither stops the session nor waits.
    camera->stopAndWait(1);
    EXPECT_EQ(capture.session->stopCount, 0);
    EXPECT_TRUE(camera->isRunning().get());
}

TEST_F(CameraManagerTest, APendingDeliveryDoesNotKeepTheManagerAlive) {
    start(1);
    capture.session->emit(FakeCaptureSystem::bgraSample(640, 480));
    capture.session->drainQueue();
    std::weak_ptr<CameraManager> weak = camera;
    // Dropping the test's pointer must destroy the manager even though a delivery is still posted.
    camera.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(capture.session->stopCount, 1);  // released with the manager
    // The posted delivery finds no manager and does nothing.
    runtime.ui.runUntilIdle();                 // the delivery finds no owner
}

}  // namespace
}  // namespace orvanta
