// CameraManager: permission, one-time configuration, and start/stop by owner token.
#include "camera/camera_manager.h"

#include <utility>

#include "build_facts.h"
#include "camera/frame_publisher.h"
#include "core/app_log.h"
#include "runtime/background.h"
#include "runtime/executor.h"
#include "runtime/scoped_blocking_call.h"

namespace orvanta {

namespace {

constexpr double cappedFrameRate = 15;
constexpr FrameDuration cappedFrameDuration{1, 15};
constexpr int requestedWidth = 1280;
constexpr int requestedHeight = 720;

// The one place the camera writes to the application log.
void logCameraEvent(const std::string& message) { AppLog::log(message); }

std::string sessionQueueLabel() { return std::string(BuildFacts::bundleIdentifier) + ".camera.session"; }

}  // namespace

std::shared_ptr<CameraManager> CameraManager::create(CaptureSystem& capture) {
    std::shared_ptr<CameraManager> manager(new CameraManager(capture));
    manager->framePublisher_->setOwner(manager);
    return manager;
}

CameraManager::CameraManager(CaptureSystem& capture)
    : capture_(capture),
      session_(capture.makeSession()),
      videoOutput_(std::make_shared<CaptureVideoOutput>()),
      sessionQueue_(std::make_unique<SerialQueue>(sessionQueueLabel())),
      framePublisher_(std::make_shared<FramePublisher>()) {}

CameraManager::~CameraManager() {
    // Nothing may reach the publisher or the queue once they are gone: stop the
    // session on its queue, after whatever is still queued there.
    ScopedAllowBlocking allow("the manager's clean-up stops the session before its queue goes");
    sessionQueue_->sync([session = session_] {
        if (session->isRunning()) session->stopRunning();
    });
}

Task<void> CameraManager::start(std::optional<std::int64_t> ownerToken) {
    return startTask(weak_from_this(), ownerToken);
}

Task<void> CameraManager::startTask(std::weak_ptr<CameraManager> weakSelf, std::optional<std::int64_t> ownerToken) {
    auto self = weakSelf.lock();
    if (!self) co_return;
    ORVANTA_ASSERT_MAIN_THREAD();
    self->ownerToken_.set(ownerToken);

    // The status is asked anew on every start, which suspends only for the
    // permission prompt; on Linux the answer comes from opening the video nodes.
    CaptureAuthorizationStatus status = CaptureAuthorizationStatus::notDetermined;
    {
        ScopedAllowBlocking allow("a camera start reads the permission anew and suspends only for the prompt");
        status = self->capture_.authorizationStatus();
    }
    switch (status) {
    case CaptureAuthorizationStatus::authorized:
        self->finishStart(CameraPermission::granted);
        co_return;
    case CaptureAuthorizationStatus::restricted:
    case CaptureAuthorizationStatus::denied:
        self->finishStart(CameraPermission::denied);
        co_return;
    case CaptureAuthorizationStatus::notDetermined:
        break;
    }

    // Ask, and wait for the answer without keeping the manager alive.
    Promise<bool> answer;
    self->capture_.requestAccess([answer](bool granted) mutable { answer.resolve(granted); });
    self.reset();
    const bool granted = co_await answer.value();
    self = weakSelf.lock();
    if (!self) co_return;
    self->finishStart(granted ? CameraPermission::granted : CameraPermission::denied);
}

void CameraManager::finishStart(CameraPermission permission) {
    permission_.set(permission);
    if (permission != CameraPermission::granted) {
        errorMessage_.set(std::string(permissionMissingText));
        return;
    }
    errorMessage_.set(std::nullopt);
    configureSession();
    if (errorMessage_.get()) return;
    sessionQueue_->async([session = session_] {
        if (!session->isRunning()) session->startRunning();
    });
    isRunning_.set(true);
}

void CameraManager::configureSession() {
    if (isConfigured_.get()) return;
    // A start reports on return whether a camera was found and opened, and
    // suspends only for the permission prompt: the devices are looked up and
    // opened right here.
    ScopedAllowBlocking allow("a camera start answers at once whether the camera opened");

    std::shared_ptr<CaptureDevice> device = capture_.defaultFrontCamera();
    if (!device) device = capture_.defaultVideoDevice();
    if (!device) {
        errorMessage_.set(std::string(noCameraText));
        return;
    }
    std::shared_ptr<CaptureInput> input;
    try {
        input = capture_.openInput(device);
    } catch (const std::exception&) {
        input = nullptr;  // the reason is not shown to the user
    }
    if (!input) {
        errorMessage_.set(std::string(cannotOpenCameraText));
        return;
    }

    CaptureSession& session = *session_;
    session.beginConfiguration();
    // The input goes in before the preset is chosen: which sizes a session can
    // deliver depends on the camera attached to it.
    if (session.canAddInput(input)) session.addInput(input);
    if (session.canSetSessionPreset(CaptureSessionPreset::hd1280x720)) {
        session.setSessionPreset(CaptureSessionPreset::hd1280x720);
    } else if (session.canSetSessionPreset(CaptureSessionPreset::vga640x480)) {
        session.setSessionPreset(CaptureSessionPreset::vga640x480);
    } else {
        session.setSessionPreset(CaptureSessionPreset::high);
    }
    videoOutput_->setVideoSettings({PixelFormat::bgra32, requestedWidth, requestedHeight});
    videoOutput_->setAlwaysDiscardsLateVideoFrames(true);
    videoOutput_->setSampleBufferDelegate(framePublisher_, sessionQueue_.get());
    if (session.canAddOutput(videoOutput_)) session.addOutput(videoOutput_);
    session.commitConfiguration();

    applyFrameRateCap(*device);
    isConfigured_.set(true);

    const CaptureFormat format = device->activeFormat();
    logCameraEvent("camera configured: preset=" + session.sessionPresetName() +
                   " activeFormat=" + std::to_string(format.width) + "x" + std::to_string(format.height) +
                   " output=1280x720 requested");
}

void CameraManager::applyFrameRateCap(CaptureDevice& device) {
    // Only the first range that contains 15 frames a second counts.
    for (const FrameRateRange& range : device.activeFormat().frameRateRanges) {
        if (range.minFrameRate <= cappedFrameRate && range.maxFrameRate >= cappedFrameRate) {
            CaptureDeviceConfigurationLock lock(device);
            if (lock.isLocked()) device.setActiveVideoMinFrameDuration(cappedFrameDuration);
            return;
        }
    }
}

void CameraManager::stop(std::optional<std::int64_t> ownerToken) { stop(ownerToken, false); }

void CameraManager::stopAndWait(std::optional<std::int64_t> ownerToken) { stop(ownerToken, true); }

void CameraManager::stop(std::optional<std::int64_t> ownerToken, bool wait) {
    ORVANTA_ASSERT_MAIN_THREAD();
    const std::optional<std::int64_t>& owner = ownerToken_.get();
    if (ownerToken && owner && *ownerToken != *owner) return;  // another client holds the camera

    auto stopSession = [session = session_] {
        if (session->isRunning()) session->stopRunning();
    };
    if (wait) {
        ScopedAllowBlocking allow("stopAndWait returns only once the session queue has stopped the camera");
        sessionQueue_->sync(stopSession);
    } else {
        sessionQueue_->async(stopSession);
    }
    isRunning_.set(false);
    currentFrame_.setNotifyingAlways(std::nullopt);
}

}  // namespace orvanta
