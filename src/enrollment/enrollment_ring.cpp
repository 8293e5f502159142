// The head-turn ring's geometry (enrollment_ring.h).
#include "enrollment/enrollment_ring.h"

#include <cmath>
#include <numbers>

namespace orvanta::EnrollmentRing {

HeadDirection targetDirection(const FaceMeasure& pose, double baselineYaw, double baselinePitch) {
    return {(pose.yaw - baselineYaw) / directionScale, (pose.pitch - baselinePitch) / directionScale};
}

double length(const HeadDirection& direction) {
    return std::sqrt(direction.x * direction.x + direction.y * direction.y);
}

double ringAngle(const HeadDirection& direction) {
    // x goes first so that 0° points along +y and 90° along +x; (1, 0) gives 90°.
    double degrees = std::atan2(direction.x, direction.y) * 180.0 / std::numbers::pi;
    if (degrees < 0) degrees += 360;
    return degrees;
}

std::string bucket(const HeadDirection& direction) {
    if (length(direction) < ringThreshold) return "front";
    const int sector = static_cast<int>(ringAngle(direction) / 45.0) % 8;
    return "s" + std::to_string(sector);
}

std::vector<int> ticksToFill(std::optional<double> previous, double angle) {
    std::vector<double> angles{angle};
    if (previous) {
        // Takes the short way round: from 355° to 5° the raw delta of −350 becomes +10.
        double delta = angle - *previous;
        if (delta > 180) {
            delta -= 360;
        } else if (delta < -180) {
            delta += 360;
        }
        if (std::abs(delta) <= interpolationLimitDegrees) {
            // Steps are whole tick widths in the delta, plus one: a delta of 10° gives 2 steps,
            // adding previous, previous+5 and previous+10, so both ends repeat.
            const int steps = static_cast<int>(std::abs(delta) / degreesPerTick) + 1;
            for (int i = 0; i <= steps; ++i) angles.push_back(*previous + delta * i / steps);
        }
    }
    std::vector<int> ticks;
    ticks.reserve(angles.size() * 3);
    for (double value : angles) {
        const double wrapped = std::fmod(std::fmod(value, 360.0) + 360.0, 360.0);
        // Rounds to the nearest tick; 359° gives k = 64, which the modulo folds to tick 0.
        const int k = static_cast<int>(std::round(wrapped / degreesPerTick));
        ticks.push_back((k - 1 + tickCount) % tickCount);
        ticks.push_back((k + tickCount) % tickCount);
        ticks.push_back((k + 1 + tickCount) % tickCount);
    }
    return ticks;
}

}  // namespace orvanta::EnrollmentRing
