// A video file or an image sequence played back in place of a camera.
//
// Tests and demonstrations put a recorded face in front of the whole capture
// path: the replay device has one mode (the clip's size and frame rate) and
// can be slowed down to any lower rate, which the session's frame-rate cap
// does by dropping frames on the clip's own timeline.
//
//   ReplaySource source{"movie.avi", ReplayPacing::clipTime};
//   LinuxCaptureSystem capture(source);                 // see linux_capture_system.h
//
// `path` is a video file that OpenCV's FFmpeg backend can decode, or a
// printf-style pattern of numbered images ("frames/%03d.png", read by its
// image-sequence backend), which plays at `fallbackFrameRate`. A clip that
// turns out damaged while it plays throws CaptureError from the reader.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/linux/capture/source_device.h"

namespace orvanta {

enum class ReplayPacing {
    clipTime,    // frames come as fast as the clip was recorded, late ones are dropped
    asFastAsRead,  // every frame is read as soon as the previous one was taken
};

struct ReplaySource {
    std::filesystem::path path;
    ReplayPacing pacing = ReplayPacing::clipTime;
    // Frames a second of an image sequence, or of a clip that does not say.
    double fallbackFrameRate = 15;
};

class ReplayDevice final : public SourceDevice {
public:
    explicit ReplayDevice(ReplaySource source) : source_(std::move(source)) {}

    std::string uniqueId() const override { return source_.path.string(); }
    void open() override;
    std::unique_ptr<FrameReader> openReader() override;

private:
    ReplaySource source_;
    double frameRate_ = 0;
};

}  // namespace orvanta
