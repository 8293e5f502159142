// What the enrollment window's tests share: the test environment (virtual
// time, the real file system for the face file, the fake keyring), the
// offscreen Qt application, a real camera manager on the fake camera, a
// recognition pipeline whose embedder answers one unit vector, a host that
// records what the window tells it, the real session controller, and helpers
// that publish camera frames and walk the controller through its phases.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "camera/camera_manager.h"
#include "enrollment/enrollment_controller.h"
#include "offscreen_application.h"
#include "runtime/scoped_blocking_call.h"
#include "security/face_enrollment_store.h"
#include "security/secure_credential_manager.h"
#include "security/secure_face_store.h"
#include "security/session_controller.h"
#include "support/fakes/fake_capture_system.h"
#include "support/fakes/fake_haptics.h"
#include "support/fakes/unit_embedder.h"
#include "support/test_environment.h"
#include "ui/enrollment/enrollment_host.h"
#include "ui/enrollment/enrollment_view.h"

namespace orvanta::testing {

// The window's host, standing in for the unlock flow: a real camera manager,
// a pipeline and a flag the test sets, and a record of the calls.
class RecordingEnrollmentHost final : public EnrollmentHost {
public:
    explicit RecordingEnrollmentHost(std::shared_ptr<CameraManager> camera) : camera_(std::move(camera)) {}

    void cancelScan() override { ++cancelScanCalls; }
    std::shared_ptr<CameraManager> cameraManager() const override { return camera_; }
    const Observable<std::shared_ptr<const FaceRecognitionPipeline>>& pipeline() const override { return pipeline_; }
    const Observable<bool>& enrollmentAddsEnvironment() const override { return addsEnvironment_; }
    void setIsEnrolling(bool value) override { isEnrolling.push_back(value); }

    void setPipeline(std::shared_ptr<const FaceRecognitionPipeline> pipeline) { pipeline_.set(std::move(pipeline)); }
    void setAddsEnvironment(bool value) { addsEnvironment_.set(value); }

    int cancelScanCalls = 0;
    std::vector<bool> isEnrolling;  // every value the window set, in order

private:
    std::shared_ptr<CameraManager> camera_;
    Observable<std::shared_ptr<const FaceRecognitionPipeline>> pipeline_;
    Observable<bool> addsEnvironment_{false};
};

class EnrollmentWindowTest : protected TestEnvironment, public ::testing::Test {
protected:
    using Phase = EnrollmentController::Phase;

    EnrollmentWindowTest() : TestEnvironment(Options{.realFileSystem = true}) {
        ensureOffscreenApplication();
        capture.frontCamera = std::make_shared<FakeCaptureDevice>("front");
        host->setPipeline(pipeline);
    }
    ~EnrollmentWindowTest() override {
        view.reset();
        SecureCredentialManager::resetForTesting();
    }

    // Opens the session as an unlock from the panel does, with an empty face file.
    void openSession() {
        SecureCredentialManager::setSessionKey(SecureBytes(32, 0x42));
        {
            ScopedAllowBlocking allow("the test stages the face file itself");
            SecureFaceStore::save({});
        }
        FaceEnrollmentStore::shared()->reload();
        runtime.ui.runUntilIdle();
        session->refresh();
    }

    // Makes the view; `dismissed` counts its dismiss actions.
    EnrollmentView& makeView() {
        view = std::make_unique<EnrollmentView>(host, session, haptics, [this] { ++dismissed; });
        return *view;
    }
    // Shows the view (its window comes on screen) and lets its task run.
    EnrollmentView& openWindow() {
        if (!view) makeView();
        view->show();
        settle();
        return *view;
    }
    // Runs what is queued on the user-interface thread and the camera's queue.
    void settle() {
        runtime.ui.runUntilIdle();
        capture.session->drainQueue();
        runtime.ui.runUntilIdle();
    }

    // A camera frame of `pixels` (BGRA, 8-bit, four channels) becomes current.
    void publish(const cv::Mat& pixels) {
        CaptureSample sample;
        sample.imageBuffer = std::make_shared<MatPixelBuffer>(pixels, PixelFormat::bgra32);
        capture.session->emit(sample);
        settle();
    }
    // A 1280 × 720 frame: a mid-grey face-sized square on a darker room.
    void publishRoom() {
        cv::Mat pixels(720, 1280, CV_8UC4, cv::Scalar(70, 60, 50, 255));
        pixels(cv::Rect(490, 210, 300, 300)).setTo(cv::Scalar(120, 150, 190, 255));
        publish(pixels);
    }

    // Walks the controller: positioning with 8 still frontal frames, then
    // `samples` scanning frames 0.3 s apart, the head turned by `yaw`.
    void scanSamples(int samples, double yaw = 0.0) {
        EnrollmentController& controller = *view->controller();
        if (controller.phase().get() == Phase::intro) controller.startPositioning();
        if (controller.phase().get() == Phase::positioning) {
            for (int i = 0; i < 8; ++i) controller.handlePositioningFrame(analysis(0, 0));
        }
        ASSERT_EQ(controller.phase().get(), Phase::scanning);
        for (int i = 0; i < samples; ++i) {
            runtime.ui.advance(std::chrono::milliseconds(300));
            controller.handleScanningFrame(analysis(yaw, 0));
        }
    }
    // Ends the pass in progress early, as the partial-circle button does, after 4 samples.
    void completePass() {
        scanSamples(4);
        view->controller()->acceptPartialCircle();
    }

    static EnrollmentFrameAnalysis analysis(double yaw, double pitch) {
        DetectedFace face;
        face.normalizedBoundingBox = {0.35, 0.35, 0.3, 0.3};
        face.quality = 0.8f;
        face.yaw = static_cast<float>(yaw);
        face.pitch = static_cast<float>(pitch);
        FaceRecognitionResult recognition;
        recognition.embedding = Embedding(128, 0.0f);
        recognition.embedding[0] = 1.0f;
        recognition.quality = 0.8f;
        recognition.face = face;
        return {face, FaceMeasure{static_cast<float>(yaw), static_cast<float>(pitch)}, recognition};
    }

    bool logged(const std::string& line) {
        const std::vector<std::string> lines = log.messages();
        return std::count(lines.begin(), lines.end(), line) > 0;
    }

    FakeCaptureSystem capture;
    std::shared_ptr<CameraManager> camera = CameraManager::create(capture);
    std::shared_ptr<const FaceRecognitionPipeline> pipeline =
        std::make_shared<FaceRecognitionPipeline>(std::make_shared<UnitEmbedder>(), RecognitionModel::sface);
    std::shared_ptr<RecordingEnrollmentHost> host = std::make_shared<RecordingEnrollmentHost>(camera);
    std::shared_ptr<SessionController> session = SessionController::create(accessibility);
    FakeHaptics haptics;
    int dismissed = 0;
    std::unique_ptr<EnrollmentView> view;
};

}  // namespace orvanta::testing
