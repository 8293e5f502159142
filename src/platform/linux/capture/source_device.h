// What the Linux capture session needs of a device: its modes, the mode in
// force, the frame-rate cap and a reader that pulls frames out of it.
//
// Two kinds exist: a V4L2 camera (v4l2_device.h) and a replayed video file or
// image sequence (replay_device.h). The session picks a mode at commit and, on
// each start, opens a reader; the reader is released on stop, which switches
// a camera (and its light) off between scans.
//
//   device.open();                                  // the input: modes are known from here on
//   device.selectMode(*chooseCaptureMode(device.modes(), preset));
//   auto reader = device.openReader();              // on start
//   while (auto frame = reader->read()) deliver(*frame);
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/capture/capture_device.h"
#include "platform/linux/capture/capture_mode.h"
#include "platform/capture/pixel_buffer.h"
#include "runtime/clock.h"

namespace orvanta {

// One frame as a source produced it.
struct SourceFrame {
    cv::Mat pixels;
    PixelFormat format = PixelFormat::bgr24;
    Duration timestamp{0};  // on the source's own clock
};

class FrameReader {
public:
    virtual ~FrameReader() = default;
    // The next frame; blocks until one is there. Nothing at the end of the
    // source, on a read that yields no frame, or once interrupted. May throw
    // when the source fails (CaptureError for a damaged clip).
    virtual std::optional<SourceFrame> read() = 0;
    // Makes a waiting read return soon. Any thread.
    virtual void interrupt() = 0;
    // True when frames come at the source's own pace, whether or not anyone keeps
    // up (a camera, a clip played in real time): such frames are dropped when
    // the receiver is late. False when the reader can wait for the receiver.
    virtual bool isRealTime() const = 0;
};

class SourceDevice : public CaptureDevice {
public:
    // Opens the device far enough to learn its modes; throws CaptureError.
    virtual void open() = 0;
    // The modes found by open(), in the source's order.
    std::vector<CaptureMode> modes() const;
    // The mode that the next reader uses.
    void selectMode(const CaptureMode& mode);
    std::optional<CaptureMode> activeMode() const;
    // The minimum frame duration set under the configuration lock, if any.
    std::optional<FrameDuration> minFrameDuration() const;

    // A reader on the active mode; throws CaptureError when the source cannot be read.
    virtual std::unique_ptr<FrameReader> openReader() = 0;

    // CaptureDevice
    CaptureFormat activeFormat() const override;
    bool lockForConfiguration() override;
    void unlockForConfiguration() override;
    void setActiveVideoMinFrameDuration(FrameDuration duration) override;

protected:
    // For open(): the modes and the one in force before any preset is applied.
    void setModes(std::vector<CaptureMode> modes, std::optional<CaptureMode> active);

private:
    mutable std::mutex mutex_;
    std::vector<CaptureMode> modes_;
    std::optional<CaptureMode> active_;
    std::optional<FrameDuration> minFrameDuration_;
    bool configurationLocked_ = false;
};

}  // namespace orvanta
