// One captured frame: a small image for detection and the full-size pixels for detailed crops.
//
// The frame publisher builds one CameraFrame per camera sample, on the camera's
// session queue. Consumers poll the camera manager's `currentFrame`, tell a new
// frame by its `id`, analyse `image` (longer edge at most 640 pixels) and cut
// full-resolution crops out of `native`:
//
//   if (frame.id() == lastHandled) return;
//   auto faces = detect(frame.image());
//   std::optional<Image> crop = frame.cropNative(grownFaceBox);   // PixelRect in `image`
//
// A frame is an immutable value; copies share the image and the pixel buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <opencv2/core.hpp>

#include "platform/imaging/image.h"
#include "platform/imaging/image_coordinates.h"
#include "platform/capture/pixel_buffer.h"
#include "runtime/clock.h"

namespace orvanta {

class CameraFrame {
public:
    CameraFrame(std::uint64_t id, Image image, std::shared_ptr<const PixelBuffer> native, ContinuousInstant capturedAt)
        : id_(id), image_(std::move(image)), native_(std::move(native)), capturedAt_(capturedAt) {}

    // The publisher's frame number: 1 for the first frame, then one more per frame.
    std::uint64_t id() const { return id_; }
    // The frame with its longer edge at most 640 pixels (BGRA).
    const Image& image() const { return image_; }
    // The pixels exactly as the camera delivered them, shared, never copied.
    const std::shared_ptr<const PixelBuffer>& native() const { return native_; }
    // When the frame value was built, on the continuous clock.
    ContinuousInstant capturedAt() const { return capturedAt_; }

    // A full-resolution copy of the part of `native` under `rectInImage` (pixels of
    // `image`; a negative size is standardised), clipped to the buffer and grown to
    // whole pixels.
    // Nothing when the result is under 8 × 8 pixels, when `native` is not BGRA or
    // when its pixels cannot be read. Any thread.
    std::optional<Image> cropNative(const PixelRect& rectInImage) const;

private:
    std::uint64_t id_;
    Image image_;
    std::shared_ptr<const PixelBuffer> native_;
    ContinuousInstant capturedAt_;
};

}  // namespace orvanta
