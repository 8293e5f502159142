// The smoothed deflection of the head from the enrollment's frontal baseline.
//
// Measured in units of 0.12 radian with the sign reversed: x comes from the
// yaw, y from the pitch. Once its length reaches the ring threshold, its angle
// marks ticks on the enrollment ring (enrollment_ring.h).
#pragma once

namespace orvanta {

struct HeadDirection {
    double x = 0;
    double y = 0;

    bool operator==(const HeadDirection&) const = default;
};

}  // namespace orvanta
