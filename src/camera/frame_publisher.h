// Turns camera samples into numbered CameraFrames and hands them to the user-interface thread.
//
// The publisher is the delegate of the camera manager's video output. For
// every sample, on the session queue, it downscales the picture to a longer
// edge of at most 640 pixels, numbers the frame (1, 2, 3, …, never reset,
// wrapping at 2^64; a sample without a usable picture takes no number) and
// posts one delivery to the user-interface thread, where the frame becomes
// the manager's `currentFrame`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "camera/camera_frame.h"
#include "camera/camera_manager.h"
#include "platform/capture/capture_session.h"
#include "platform/imaging/image.h"
#include "platform/capture/pixel_buffer.h"

namespace orvanta {

class CameraManager::FramePublisher final : public CaptureSampleDelegate {
public:
    // `lastFrameId` is the number of the last frame published (0: none yet).
    explicit FramePublisher(std::uint64_t lastFrameId = 0) : nextFrameID_(lastFrameId) {}

    // The manager that frames go to. Set once, before any sample arrives.
    void setOwner(std::weak_ptr<CameraManager> owner) { owner_ = std::move(owner); }

    // Session queue only.
    void captureOutput(const CaptureSample& sample) override;
    // The downscaled picture of `buffer`, or nothing when its pixels cannot be read.
    std::optional<Image> makeImage(const PixelBuffer& buffer) const;
    // The number of the last frame published. Session queue only.
    std::uint64_t lastFrameId() const { return nextFrameID_; }

    // User-interface thread: the frame becomes the owner's current frame, if the owner still exists.
    static void deliver(const std::weak_ptr<CameraManager>& owner, CameraFrame frame);

private:
    std::weak_ptr<CameraManager> owner_;
    double maxLongEdge_ = 640;
    std::uint64_t nextFrameID_;
};

}  // namespace orvanta
