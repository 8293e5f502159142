// Running medians of three over the window's yaw and nose offset.
#include "liveness/steady_pose.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <type_traits>

namespace orvanta::SteadyPose {

namespace {

double median3(double a, double b, double c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Applies runningMedian3 to the values `field` gives for the frames that have one.
template <typename Field>
void steadyField(std::vector<LivenessFrame>& frames, Field field) {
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
    if (n < 3) return values;
    std::vector<double> inner(values);
    for (std::size_t k = 1; k + 1 < n; ++k) inner[k] = median3(values[k - 1], values[k], values[k + 1]);
    // Tukey's end-point rule: an end keeps its value when it lies between the
    // next value and the line through the next two, and is pulled back to the
    // nearer of them when it leaves them.
    std::vector<double> steady(inner);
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

}  // namespace orvanta::SteadyPose
