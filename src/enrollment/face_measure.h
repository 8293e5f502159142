// The pose of one face as the enrollment uses it: yaw and pitch in radians,
// with the signs of the face analysis (platform/vision/face_analyzer.h).
#pragma once

namespace orvanta {

struct FaceMeasure {
    double yaw = 0;
    double pitch = 0;

    bool operator==(const FaceMeasure&) const = default;
};

}  // namespace orvanta
