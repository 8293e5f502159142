// Counting the device-rectangle probe's outlines on the outline clips.
#include "device_outline_replay.h"

#include <algorithm>
#include <chrono>

#include "liveness/device_rectangle_detector.h"
#include "liveness/liveness_tuning.h"
#include "scan_replay.h"

namespace orvanta::testing {

namespace {

// Takes the axis-aligned bounding box of the corners, for example (10, 20), (50, 5) and (30, 40)
// give x 10, y 5, width 40, height 35; an empty list gives a default box, whose zero area makes
// any overlap with it 0.
cv::Rect2d boxOf(const std::vector<cv::Point2d>& corners) {
    if (corners.empty()) return {};
    double left = corners[0].x, right = left, top = corners[0].y, bottom = top;
    for (const cv::Point2d& c : corners) {
        left = std::min(left, c.x);
        right = std::max(right, c.x);
        top = std::min(top, c.y);
        bottom = std::max(bottom, c.y);
    }
    return {left, top, right - left, bottom - top};
}

// Intersection area over union area; two 10 x 10 boxes offset by 5 in x share 50 of a union of
// 150, giving 1/3. When both boxes have no area the union is 0 and the result is 0, not a division
// by zero.
double overlapOverUnion(const cv::Rect2d& a, const cv::Rect2d& b) {
    const double shared = (a & b).area();
    const double joined = a.area() + b.area() - shared;
    return joined > 0 ? shared / joined : 0.0;
}

// The chosen rectangle matches the device when its overlap over union with the outline box or the
// inner box reaches this value.
constexpr double sameOutline = 0.75;

}  // namespace

OutlineTally measureOutlines(const OutlineClip& clip, FaceAnalyzer& analyzer) {
    // Frames are walked up to the shorter of the decoded pictures and the truth list, so a clip
    // with extra pictures or extra truth entries is cut to the common length.
    const std::vector<cv::Mat> pictures = clipFrames(clip.path);
    const double cueLevel = LivenessTuning::defaultTuning().deviceLevel;
    OutlineTally tally;
    for (std::size_t i = 0; i < pictures.size() && i < clip.frames.size(); ++i) {
        const OutlineClip::Frame& truth = clip.frames[i];
        const CameraFrame frame = cameraFrameOf(pictures[i], i + 1);
        const PixelRect face{truth.face.x, truth.face.y, truth.face.width, truth.face.height};
        // Only the detect call is timed; decoding and scoring fall outside the measured span.
        const auto began = std::chrono::steady_clock::now();
        const DeviceRectangleDetector::Detection d = DeviceRectangleDetector::detect(frame.image(), face, analyzer);
        tally.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        ++tally.frames;
        // A rectangle counts only with an overlap fraction at or above the device cue's level from
        // the default tuning; a detection without a fraction, as for a face box without area,
        // never counts.
        const bool covers = d.rectangle && d.overlapFraction && *d.overlapFraction >= cueLevel;
        // Live-head clips count only the frames that would feed the cue and skip the outline
        // match.
        if (!clip.device) {
            if (covers) ++tally.aroundFace;
            continue;
        }
        if (!covers) continue;
        const cv::Rect2d chosen(d.rectangle->x, d.rectangle->y, d.rectangle->width, d.rectangle->height);
        // The better of the two matches is taken, so choosing the screen or printed picture inside
        // the device counts the same as choosing its outer edge.
        const double match = std::max(overlapOverUnion(chosen, boxOf(truth.outline)),
                                      overlapOverUnion(chosen, boxOf(truth.inner)));
        if (match >= sameOutline) ++tally.found;
    }
    return tally;
}

}  // namespace orvanta::testing
