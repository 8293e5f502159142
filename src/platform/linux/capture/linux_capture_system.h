// The Linux CaptureSystem: V4L2 cameras, or a replayed clip standing in for one.
//
//   LinuxCaptureSystem cameras;                               // /dev/video* through OpenCV
//   LinuxCaptureSystem replay(ReplaySource{"face.avi"});      // a recorded face instead
//   auto camera = CameraManager::create(cameras);
//
// There is no permission prompt on Linux: the status is "denied" when no
// camera node can be opened and some refused for lack of permission (EACCES;
// the user is not in the `video` group, or a policy took the device away), and
// "authorized" otherwise. The front camera is the first capturing node on a
// port the firmware marks as fixed (a laptop's own camera); any camera is the
// first capturing node. A replay source is always authorized and is both.
#pragma once

#include <memory>
#include <variant>

#include "platform/capture/capture_system.h"
#include "platform/linux/capture/replay_device.h"
#include "platform/linux/capture/video_node.h"

namespace orvanta {

class LinuxCaptureSystem final : public CaptureSystem {
public:
    explicit LinuxCaptureSystem(V4l2Paths paths = {}) : source_(std::move(paths)) {}
    explicit LinuxCaptureSystem(ReplaySource replay)
        : source_(replay), replayDevice_(std::make_shared<ReplayDevice>(std::move(replay))) {}

    void requestAccess(std::function<void(bool granted)> completion) override;
    std::shared_ptr<CaptureSession> makeSession() override;

private:
    CaptureAuthorizationStatus doAuthorizationStatus() override;
    std::shared_ptr<CaptureDevice> doDefaultFrontCamera() override;
    std::shared_ptr<CaptureDevice> doDefaultVideoDevice() override;
    std::shared_ptr<CaptureInput> doOpenInput(const std::shared_ptr<CaptureDevice>& device) override;
    std::shared_ptr<CaptureDevice> cameraNode(bool builtInOnly);

    std::variant<V4l2Paths, ReplaySource> source_;
    std::shared_ptr<ReplayDevice> replayDevice_;
};

}  // namespace orvanta
