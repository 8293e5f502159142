// The one camera session, shared by owner token between the unlock scan and the enrollment.
//
// A client claims the camera with `start(token)`, polls `currentFrame()` for
// frames with a new id and releases it with `stop(token)`. The last start
// always wins: a stop whose token is not the one recorded by the latest start
// does nothing, and a stop without a token always stops. Problems surface as
// a Korean text in `errorMessage()`, read right after the start:
//
//   auto camera = CameraManager::create(captureSystem);
//   co_await camera->start(scanGeneration);
//   if (camera->errorMessage().get()) { status = *camera->errorMessage().get(); co_return; }
//   ...poll camera->currentFrame().get()...
//   camera->stop(scanGeneration);
//
// All state lives on the user-interface thread. The session is configured
// once, at the first start that gets past the permission and device checks;
// starting and stopping it run on the serial session queue, which is also
// where camera samples become frames (FramePublisher).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "camera/camera_frame.h"
#include "camera/camera_permission.h"
#include "platform/capture/capture_session.h"
#include "platform/capture/capture_system.h"
#include "runtime/observable.h"
#include "runtime/serial_queue.h"
#include "runtime/task.h"

namespace orvanta {

class CameraManager : public std::enable_shared_from_this<CameraManager> {
public:
    class FramePublisher;

    // The user-facing camera errors.
    static constexpr const char* permissionMissingText =
        "카메라 권한이 없습니다. 사용자를 video 그룹에 추가한 뒤 다시 로그인해 주세요.";
    static constexpr const char* noCameraText = "카메라를 찾을 수 없습니다.";
    static constexpr const char* cannotOpenCameraText = "카메라를 열 수 없습니다.";

    // Makes the manager without touching the camera; `capture` must outlive it.
    static std::shared_ptr<CameraManager> create(CaptureSystem& capture);
    ~CameraManager();
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    const Observable<CameraPermission>& permission() const { return permission_; }
    // True from a successful start until a stop.
    const Observable<bool>& isRunning() const { return isRunning_; }
    // The newest frame; cleared by a stop. Notifies on every assignment.
    const Observable<std::optional<CameraFrame>>& currentFrame() const { return currentFrame_; }
    const Observable<std::optional<std::string>>& errorMessage() const { return errorMessage_; }
    const Observable<bool>& isConfigured() const { return isConfigured_; }
    // The token of the latest start; never cleared.
    const Observable<std::optional<std::int64_t>>& ownerToken() const { return ownerToken_; }
    // The capture session (the enrollment preview reads it).
    CaptureSession& session() const { return *session_; }

    // Claims the camera for `ownerToken`. On return either errorMessage() holds a
    // text and this call started nothing, or errorMessage() is empty, a start of
    // the session is queued and isRunning() is true. Suspends only while the
    // user is asked for camera access.
    Task<void> start(std::optional<std::int64_t> ownerToken);
    // Releases the camera unless `ownerToken` is given and another owner has it.
    void stop(std::optional<std::int64_t> ownerToken);
    // Like stop, but returns only once the session queue has stopped the session.
    void stopAndWait(std::optional<std::int64_t> ownerToken);

private:
    explicit CameraManager(CaptureSystem& capture);

    static Task<void> startTask(std::weak_ptr<CameraManager> weakSelf, std::optional<std::int64_t> ownerToken);
    void finishStart(CameraPermission permission);
    void configureSession();
    void applyFrameRateCap(CaptureDevice& device);
    // Stops unless the token belongs to another owner; `wait` runs the stop synchronously.
    void stop(std::optional<std::int64_t> ownerToken, bool wait);

    CaptureSystem& capture_;

    Observable<CameraPermission> permission_{CameraPermission::notDetermined};
    Observable<bool> isRunning_{false};
    Observable<std::optional<CameraFrame>> currentFrame_;
    Observable<std::optional<std::string>> errorMessage_;
    const std::shared_ptr<CaptureSession> session_;
    const std::shared_ptr<CaptureVideoOutput> videoOutput_;
    const std::unique_ptr<SerialQueue> sessionQueue_;
    const std::shared_ptr<FramePublisher> framePublisher_;
    Observable<bool> isConfigured_{false};
    Observable<std::optional<std::int64_t>> ownerToken_;
};

}  // namespace orvanta
