// A BGRA pixel buffer whose memory is gone from its n-th read lock on, as
// when the capture backend has taken a frame's buffer back: that lock and
// every later one throws.
//
//   // The camera's lock when it publishes the frame works; the scan's
//   // full-size face crop, the second lock, throws.
//   sample.imageBuffer = std::make_shared<FailingPixelBuffer>(pixels, 2);
#pragma once

#include <atomic>
#include <stdexcept>

#include <opencv2/core.hpp>

#include "platform/capture/pixel_buffer.h"

namespace orvanta::testing {

class FailingPixelBuffer final : public PixelBuffer {
public:
    // `bgra` is CV_8UC4; locks are counted from 1.
    FailingPixelBuffer(cv::Mat bgra, int firstFailingLock)
        : pixels_(std::move(bgra), PixelFormat::bgra32), firstFailingLock_(firstFailingLock) {}

    int width() const override { return pixels_.width(); }
    int height() const override { return pixels_.height(); }
    std::size_t bytesPerRow() const override { return pixels_.bytesPerRow(); }
    PixelFormat pixelFormat() const override { return pixels_.pixelFormat(); }
    const std::uint8_t* lockBaseAddressReadOnly() const override {
        if (++locks_ >= firstFailingLock_) throw std::runtime_error("pixel buffer released");
        return pixels_.lockBaseAddressReadOnly();
    }
    void unlockBaseAddressReadOnly() const override { pixels_.unlockBaseAddressReadOnly(); }

    // The locks asked for so far, the failed ones among them.
    int locks() const { return locks_.load(); }

private:
    MatPixelBuffer pixels_;
    int firstFailingLock_;
    mutable std::atomic<int> locks_{0};
};

}  // namespace orvanta::testing
