// The frame sizes and rates a capture source offers, and which of them a preset picks.
//
// A V4L2 camera lists modes (pixel format, size, frame intervals); a replayed
// clip has exactly one. The session asks `chooseCaptureMode` whether a preset
// can be served and with which mode:
//
//   auto mode = chooseCaptureMode(device.modes(), CaptureSessionPreset::hd1280x720);
//   if (mode) device.selectMode(*mode);      // MJPEG preferred at the same size
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/capture_device.h"
#include "platform/capture/capture_session.h"

namespace orvanta {

// A V4L2 four-character code ('M','J','P','G' → V4L2_PIX_FMT_MJPEG).
constexpr std::uint32_t fourcc(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24);
}
constexpr std::uint32_t mjpegFourcc = fourcc('M', 'J', 'P', 'G');

struct CaptureMode {
    int width = 0;
    int height = 0;
    std::uint32_t pixelFormat = 0;  // the source's own code (V4L2 fourcc)
    std::vector<FrameRateRange> frameRateRanges;

    bool operator==(const CaptureMode&) const = default;
};

// The size a preset asks for; nothing for `high`.
std::optional<std::pair<int, int>> presetSize(CaptureSessionPreset preset);
// How the Linux backend names a preset in the log: "1280x720", "640x480", "high".
std::string presetName(CaptureSessionPreset preset);

// The mode that serves `preset`: for a sized preset a mode of exactly that size,
// for `high` the largest; MJPEG first among modes of one size, otherwise the
// first listed. Nothing when no mode fits.
std::optional<CaptureMode> chooseCaptureMode(const std::vector<CaptureMode>& modes, CaptureSessionPreset preset);

// One entry of a driver's frame-interval list, in seconds per frame. A discrete
// interval has min == max; a stepwise or continuous one spans min to max.
struct FrameIntervalSpan {
    double minSeconds = 0;
    double maxSeconds = 0;
};
// The frame-rate ranges of those intervals, in the same order; spans that are
// not positive are skipped.
std::vector<FrameRateRange> frameRateRangesFromIntervals(const std::vector<FrameIntervalSpan>& intervals);

}  // namespace orvanta
