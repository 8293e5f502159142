// The geometry of the enrollment's head-turn ring: head direction from pose,
// ring angle, direction buckets and the ticks an angle fills.
//
// The ring has 64 ticks, one per 5.625°; tick 0 is straight up (+y) and the
// index grows clockwise. A direction reaches the ring once it is at least 0.5
// long. Every angle fills its nearest tick and both neighbours, and a jump of
// up to 120° from the previous ring angle is filled in between, the short way
// round, so the wrap from 359° to 0° is a step of 1°.
//
//   HeadDirection target = EnrollmentRing::targetDirection(pose, baselineYaw, baselinePitch);
//   if (EnrollmentRing::length(dir) >= EnrollmentRing::ringThreshold)
//       for (int tick : EnrollmentRing::ticksToFill(lastAngle, EnrollmentRing::ringAngle(dir))) ...
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "enrollment/face_measure.h"
#include "enrollment/head_direction.h"

namespace orvanta::EnrollmentRing {

inline constexpr int tickCount = 64;
inline constexpr double degreesPerTick = 5.625;
inline constexpr double ringThreshold = 0.5;
inline constexpr double directionScale = -0.12;
inline constexpr double interpolationLimitDegrees = 120;

// ((yaw − baseline yaw) / −0.12, (pitch − baseline pitch) / −0.12).
HeadDirection targetDirection(const FaceMeasure& pose, double baselineYaw, double baselinePitch);
double length(const HeadDirection& direction);
// atan2(x, y) in degrees, in [0, 360): 0° along +y, 90° along +x.
double ringAngle(const HeadDirection& direction);
// "front" below the ring threshold, else "s0" … "s7" by 45° sectors of the ring angle.
std::string bucket(const HeadDirection& direction);
// The ticks to mark for `angle`, in marking order (with repeats), after `previous`.
std::vector<int> ticksToFill(std::optional<double> previous, double angle);

}  // namespace orvanta::EnrollmentRing
