// Preset names, mode choice and frame-rate ranges for the Linux capture backend.
#include "platform/linux/capture/capture_mode.h"

namespace orvanta {

std::optional<std::pair<int, int>> presetSize(CaptureSessionPreset preset) {
    switch (preset) {
    case CaptureSessionPreset::hd1280x720: return std::make_pair(1280, 720);
    case CaptureSessionPreset::vga640x480: return std::make_pair(640, 480);
    case CaptureSessionPreset::high: return std::nullopt;
    }
    // Reached only for a value no case names; such a value asks for no size, as `high` does.
    return std::nullopt;
}

std::string presetName(CaptureSessionPreset preset) {
    switch (preset) {
    case CaptureSessionPreset::hd1280x720: return "1280x720";
    case CaptureSessionPreset::vga640x480: return "640x480";
    case CaptureSessionPreset::high: return "high";
    }
    return "high";
}

std::optional<CaptureMode> chooseCaptureMode(const std::vector<CaptureMode>& modes, CaptureSessionPreset preset) {
    const auto wanted = presetSize(preset);
    const CaptureMode* best = nullptr;
    for (const CaptureMode& mode : modes) {
        // With a sized preset, every mode of another size is skipped; for `high` (wanted empty)
        // all modes compete.
        if (wanted && (mode.width != wanted->first || mode.height != wanted->second)) continue;
        if (best == nullptr) {
            best = &mode;
            continue;
        }
        // Areas are computed in long long, so the product of two int sides cannot overflow.
        const long long area = static_cast<long long>(mode.width) * mode.height;
        const long long bestArea = static_cast<long long>(best->width) * best->height;
        // A larger area wins outright; at equal area and width an MJPEG mode replaces a non-MJPEG
        // one, otherwise the earlier mode stays. Example: 640x480 YUYV listed before 640x480 MJPEG
        // picks the MJPEG.
        if (area > bestArea) {
            best = &mode;
        } else if (area == bestArea && mode.width == best->width && mode.pixelFormat == mjpegFourcc &&
                   best->pixelFormat != mjpegFourcc) {
            best = &mode;
        }
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

std::vector<FrameRateRange> frameRateRangesFromIntervals(const std::vector<FrameIntervalSpan>& intervals) {
    std::vector<FrameRateRange> ranges;
    for (const FrameIntervalSpan& span : intervals) {
        // The negated comparisons also reject NaN. A span of min 1/30 s and max 1/15 s becomes the
        // range 15 to 30 frames per second, the longest interval giving the lowest rate.
        if (!(span.minSeconds > 0) || !(span.maxSeconds >= span.minSeconds)) continue;
        ranges.push_back({1.0 / span.maxSeconds, 1.0 / span.minSeconds});
    }
    return ranges;
}

}  // namespace orvanta
