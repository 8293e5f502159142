// V4l2Device: mode enumeration with the V4L2 ioctls, capture with cv::VideoCapture(CAP_V4L2).
#include "platform/linux/capture/v4l2_device.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <opencv2/videoio.hpp>

#include "platform/capture/capture_system.h"
#include "platform/linux/capture/video_node.h"

namespace orvanta {

namespace {

// Only EINTR is retried. Any other failure returns -1 with errno left for the caller. The
// enumeration loops below stop at the first nonzero result, which is how the end of a driver's
// list shows.
int retryingIoctl(int fd, unsigned long request, void* argument) {
    int result = 0;
    do {
        result = ::ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

// A V4L2 fraction is an interval in seconds; 1/30 gives about 0.0333. A zero denominator yields 0
// rather than dividing by zero.
double seconds(const v4l2_fract& fraction) {
    return fraction.denominator == 0 ? 0.0 : static_cast<double>(fraction.numerator) / fraction.denominator;
}

// Each discrete interval becomes a span whose ends are equal, and a stepwise one spans its min and
// max. The spans, possibly none, are turned into frame-rate ranges by
// frameRateRangesFromIntervals.
std::vector<FrameRateRange> rangesFor(int fd, std::uint32_t pixelFormat, int width, int height) {
    std::vector<FrameIntervalSpan> spans;
    v4l2_frmivalenum interval{};
    interval.pixel_format = pixelFormat;
    interval.width = static_cast<std::uint32_t>(width);
    interval.height = static_cast<std::uint32_t>(height);
    for (interval.index = 0; retryingIoctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            spans.push_back({seconds(interval.discrete), seconds(interval.discrete)});
        } else {
            spans.push_back({seconds(interval.stepwise.min), seconds(interval.stepwise.max)});
            // The loop stops after a stepwise entry, so indices past it are never queried.
            break;  // a stepwise answer is the only one
        }
    }
    return frameRateRangesFromIntervals(spans);
}

std::vector<CaptureMode> enumerateModes(int fd) {
    std::vector<CaptureMode> modes;
    v4l2_fmtdesc format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Formats that isConvertibleV4l2Format rejects add no mode. Each mode carries the rate ranges
    // for its own format and size, so every size costs a further round of interval ioctls.
    for (format.index = 0; retryingIoctl(fd, VIDIOC_ENUM_FMT, &format) == 0; ++format.index) {
        if (!isConvertibleV4l2Format(format.pixelformat)) continue;
        // The lambda captures format by reference and so reads the pixel format of the current
        // loop pass.
        auto addMode = [&](int width, int height) {
            modes.push_back({width, height, format.pixelformat, rangesFor(fd, format.pixelformat, width, height)});
        };
        v4l2_frmsizeenum size{};
        size.pixel_format = format.pixelformat;
        for (size.index = 0; retryingIoctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                addMode(static_cast<int>(size.discrete.width), static_cast<int>(size.discrete.height));
                continue;
            }
            // A stepwise range: the preset sizes that fall on its grid, and its largest size.
            const v4l2_frmsize_stepwise& range = size.stepwise;
            // Example: widths 320..1920 in steps of 16 and heights 240..1080 in steps of 8. For
            // 1280x720, 960 % 16 and 480 % 8 are both 0, so it fits; 640x480 fits the same way. A
            // step of 0 accepts any size within the bounds.
            for (auto preset : {CaptureSessionPreset::hd1280x720, CaptureSessionPreset::vga640x480}) {
                const auto [w, h] = *presetSize(preset);
                const auto uw = static_cast<std::uint32_t>(w);
                const auto uh = static_cast<std::uint32_t>(h);
                const bool fits = uw >= range.min_width && uw <= range.max_width && uh >= range.min_height &&
                                  uh <= range.max_height &&
                                  (range.step_width == 0 || (uw - range.min_width) % range.step_width == 0) &&
                                  (range.step_height == 0 || (uh - range.min_height) % range.step_height == 0);
                if (fits) addMode(w, h);
            }
            // The largest size is always added. It repeats a preset mode when the maximum equals
            // that preset's size.
            addMode(static_cast<int>(range.max_width), static_cast<int>(range.max_height));
            break;
        }
    }
    return modes;
}

// Nothing when the driver refuses G_FMT. The caller then falls back to the first listed mode.
std::optional<v4l2_pix_format> currentFormat(int fd) {
    v4l2_format current{};
    current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (retryingIoctl(fd, VIDIOC_G_FMT, &current) != 0) return std::nullopt;
    return current.fmt.pix;
}

// The listed mode the driver is set to now, else the first listed.
std::optional<CaptureMode> currentMode(const std::optional<v4l2_pix_format>& current,
                                       const std::vector<CaptureMode>& modes) {
    // Matches on pixel format and size only; frame rates are not compared.
    if (current) {
        for (const CaptureMode& mode : modes) {
            if (mode.pixelFormat == current->pixelformat && mode.width == static_cast<int>(current->width) &&
                mode.height == static_cast<int>(current->height))
                return mode;
        }
    }
    if (modes.empty()) return std::nullopt;
    return modes.front();
}

class V4l2Reader final : public FrameReader {
public:
    explicit V4l2Reader(cv::VideoCapture capture) : capture_(std::move(capture)) {}

    std::optional<SourceFrame> read() override {
        // Checked only before reading. A read already waiting in capture_.read finishes when the
        // driver delivers.
        if (interrupted_) return std::nullopt;
        SourceFrame frame;
        if (!capture_.read(frame.pixels) || frame.pixels.empty()) return std::nullopt;
        frame.format = frame.pixels.channels() == 1 ? PixelFormat::gray8 : PixelFormat::bgr24;
        // The driver's buffer time stamp, else the time the frame was read.
        const double milliseconds = capture_.get(cv::CAP_PROP_POS_MSEC);
        // A position of 0 or less falls back to the steady clock's time of reading, in the same
        // Duration unit.
        frame.timestamp = milliseconds > 0
                              ? std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::milli>(milliseconds))
                              : std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
        return frame;
    }

    // A read in progress returns with the next frame; later reads return nothing.
    void interrupt() override { interrupted_ = true; }
    // Camera frames never wait for the receiver, so the session drops them when the delegate is
    // late.
    bool isRealTime() const override { return true; }

private:
    cv::VideoCapture capture_;
    std::atomic<bool> interrupted_{false};
};

}  // namespace

bool isConvertibleV4l2Format(std::uint32_t pixelFormat) {
    switch (pixelFormat) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_NV21:
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_GREY: return true;
    default: return false;
    }
}

void V4l2Device::open() {
    // The descriptor is only used for the enumeration ioctls and is closed before any of the
    // throws below, so no failure leaves it open.
    const int fd = ::open(nodePath_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw CaptureError("cannot open " + nodePath_ + ": " + std::strerror(errno));
    std::vector<CaptureMode> modes;
    std::optional<CaptureMode> active;
    v4l2_capability caps{};
    const bool captures =
        retryingIoctl(fd, VIDIOC_QUERYCAP, &caps) == 0 && canCaptureVideo(caps.capabilities, caps.device_caps);
    if (captures) {
        modes = enumerateModes(fd);
        const auto current = currentFormat(fd);
        // A driver that lists no sizes still has the one it is set to.
        if (modes.empty() && current && isConvertibleV4l2Format(current->pixelformat)) {
            const int width = static_cast<int>(current->width);
            const int height = static_cast<int>(current->height);
            modes.push_back({width, height, current->pixelformat, rangesFor(fd, current->pixelformat, width, height)});
        }
        // The active mode is the driver's current one if it is listed, else the first listed mode.
        active = currentMode(current, modes);
    }
    ::close(fd);
    if (!captures) throw CaptureError(nodePath_ + " does not capture video");
    if (modes.empty()) throw CaptureError(nodePath_ + " offers no frame format Orvanta can read");
    setModes(std::move(modes), std::move(active));
}

// A new capture is opened on every start. The active mode's format and size are requested as
// properties, which the driver may adjust.
std::unique_ptr<FrameReader> V4l2Device::openReader() {
    cv::VideoCapture capture(nodePath_, cv::CAP_V4L2);
    if (!capture.isOpened()) throw CaptureError("cannot start " + nodePath_);
    if (const auto mode = activeMode()) {
        capture.set(cv::CAP_PROP_FOURCC, static_cast<double>(mode->pixelFormat));
        capture.set(cv::CAP_PROP_FRAME_WIDTH, mode->width);
        capture.set(cv::CAP_PROP_FRAME_HEIGHT, mode->height);
    }
    // For example, a cap of 1/15 s asks for 15 frames a second. A missing cap or one of zero
    // seconds leaves the driver's rate alone.
    if (const auto duration = minFrameDuration(); duration && duration->seconds() > 0) {
        capture.set(cv::CAP_PROP_FPS, 1.0 / duration->seconds());  // drivers may ignore it; the session caps too
    }
    return std::make_unique<V4l2Reader>(std::move(capture));
}

}  // namespace orvanta
