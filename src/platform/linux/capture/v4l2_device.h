// A V4L2 camera (/dev/videoN) read through OpenCV's V4L2 backend.
//
// Opening the input lists the camera's modes with the V4L2 enumeration ioctls
// and closes the node again; each start opens cv::VideoCapture with CAP_V4L2
// on the chosen mode (MJPEG preferred), asks the driver for the capped frame
// rate, and each stop releases it, so the camera is off between scans.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/linux/capture/source_device.h"

namespace orvanta {

// Whether OpenCV's V4L2 backend can turn frames of this V4L2 format into BGR.
bool isConvertibleV4l2Format(std::uint32_t pixelFormat);

class V4l2Device final : public SourceDevice {
public:
    explicit V4l2Device(std::string nodePath) : nodePath_(std::move(nodePath)) {}

    std::string uniqueId() const override { return nodePath_; }
    // Throws CaptureError when the node cannot be opened (errno in the text) or captures nothing usable.
    void open() override;
    std::unique_ptr<FrameReader> openReader() override;

private:
    std::string nodePath_;
};

}  // namespace orvanta
