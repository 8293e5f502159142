// Running medians of three over the window's yaw and nose offset.
#include "liveness/steady_pose.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <optional>
#include <type_traits>

namespace orvanta::SteadyPose {

namespace {

// Clips the larger of a and b to c, then keeps at least the smaller: median3(0, 30, 0) = max(0,
// min(30, 0)) = 0, and median3(1, 3, 2) = max(1, 2) = 2.
double median3(double a, double b, double c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Applies runningMedian3 to the values `field` gives for the frames that have one.
template <typename Field>
void steadyField(std::vector<LivenessFrame>& frames, Field field) {
    // Frames lacking the field are skipped, so each value's neighbours are the nearest frames that
    // have one; holders maps each steadied value back to its frame.
    std::vector<std::size_t> holders;
    std::vector<double> values;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        if (const auto& value = field(frames[k])) {
            holders.push_back(k);
            values.push_back(static_cast<double>(*value));
        }
    }
    const std::vector<double> steady = runningMedian3(values);
    for (std::size_t j = 0; j < holders.size(); ++j) {
        auto& value = field(frames[holders[j]]);
        using Value = typename std::remove_reference_t<decltype(value)>::value_type;
        value = static_cast<Value>(steady[j]);
    }
}

}  // namespace

std::vector<double> runningMedian3(const std::vector<double>& values) {
    const std::size_t n = values.size();
    // With fewer than three values, no value has two neighbours.
    if (n < 3) return values;
    // Starting from a copy keeps the raw end values until they are replaced below.
    std::vector<double> inner(values);
    for (std::size_t k = 1; k + 1 < n; ++k) inner[k] = median3(values[k - 1], values[k], values[k + 1]);
    // Tukey's end-point rule: an end keeps its value when it lies between the
    // next value and the line through the next two, and is pulled back to the
    // nearer of them when it leaves them.
    std::vector<double> steady(inner);
    // For a steady turn 0, 2, 4, 6 the end stays at 0 = median3(0, 2, -2), while a spike 10, 0, 0,
    // 0 drops to median3(10, 0, 0) = 0.
    steady[0] = median3(values[0], inner[1], 3 * inner[1] - 2 * inner[2]);
    steady[n - 1] = median3(values[n - 1], inner[n - 2], 3 * inner[n - 2] - 2 * inner[n - 3]);
    return steady;
}

std::vector<LivenessFrame> steadied(const std::vector<LivenessFrame>& frames) {
    std::vector<LivenessFrame> result(frames);
    steadyField(result, [](LivenessFrame& f) -> std::optional<float>& { return f.yaw; });
    steadyField(result, [](LivenessFrame& f) -> std::optional<double>& { return f.noseOffsetRatio; });
    return result;
}

std::vector<LivenessFrame> withoutPoseOutliers(const std::vector<LivenessFrame>& frames) {
    std::vector<std::size_t> holders;
    std::vector<double> degrees;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        if (!frames[k].yaw) continue;
        holders.push_back(k);
        degrees.push_back(static_cast<double>(*frames[k].yaw) * 180.0 / std::numbers::pi);
    }
    // Fewer than three yaws give no neighbourhood to compare against.
    if (degrees.size() < 3) return frames;
    std::vector<bool> outlier(frames.size(), false);
    for (std::size_t j = 0; j < degrees.size(); ++j) {
        // Windows are clamped at the ends: j = 0 uses three yaws, j = 1 uses four. Example: yaws
        // 0, 1, 30, 2, 3 give 30 a median of 2; 28 > 6, so only that frame drops.
        const std::size_t first = j >= 2 ? j - 2 : 0;
        const std::size_t last = std::min(degrees.size() - 1, j + 2);
        std::vector<double> around(degrees.begin() + static_cast<std::ptrdiff_t>(first),
                                   degrees.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        std::sort(around.begin(), around.end());
        const std::size_t n = around.size();
        const double median = n % 2 == 1 ? around[n / 2] : (around[n / 2 - 1] + around[n / 2]) / 2;
        // Indexed by frame, so frames without a yaw stay false and are kept.
        outlier[holders[j]] = std::fabs(degrees[j] - median) > poseOutlierDegrees;
    }
    std::vector<LivenessFrame> kept;
    kept.reserve(frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k)
        if (!outlier[k]) kept.push_back(frames[k]);
    return kept;
}

std::vector<LivenessFrame> sinceLastPoseJump(const std::vector<LivenessFrame>& frames) {
    std::size_t start = 0;
    const LivenessFrame* previous = nullptr;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        if (!frames[k].yaw) continue;
        if (previous != nullptr) {
            // Gaps shorter than 1/15 s are treated as 1/15 s, so at 90 degrees a second any step
            // up to 6 degrees passes, and a 10 degree step moves the start.
            const double seconds = std::max(1.0 / 15.0, frames[k].timestamp.secondsSince(previous->timestamp));
            const double step = std::fabs(static_cast<double>(*frames[k].yaw - *previous->yaw)) * 180.0 / std::numbers::pi;
            if (step > poseJumpDegreesPerSecond * seconds) start = k;
        }
        // Previous advances even past a jump, so each later step is measured from the jumped
        // frame.
        previous = &frames[k];
    }
    return {frames.begin() + static_cast<std::ptrdiff_t>(start), frames.end()};
}

std::vector<LivenessFrame> turnWindow(const std::vector<LivenessFrame>& frames) {
    // Outliers go first, so a removed one-frame spike cannot register as a jump there and back;
    // steadying runs last, over only the frames that remain.
    return steadied(sinceLastPoseJump(withoutPoseOutliers(frames)));
}

}  // namespace orvanta::SteadyPose
