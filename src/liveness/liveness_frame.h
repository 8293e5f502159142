// One analysed camera frame as liveness sees it: the face's landmarks and a
// few ratios derived from them, its yaw, and the two image probes (glare of
// the face crop, overlap of a device-shaped rectangle). The scan's frame
// analysis fills it off the user-interface thread; the analyzer keeps the
// frames of its window.
#pragma once

#include <optional>
#include <vector>

#include "liveness/glare_sample.h"
#include "landmarks/landmark_point.h"
#include "runtime/clock.h"

namespace orvanta {

struct LivenessFrame {
    // When the frame analysis built the record (wall clock); the analyzer's window runs on it.
    Date timestamp;
    // Points of all landmark regions in pixels of the analysed image (origin top left),
    // in region order and, within a region, in point order; empty without landmarks.
    std::vector<LandmarkPoint> landmarks;
    // Pixels between the two eye centres (pupil, else eye-region centroid).
    std::optional<double> interocularDistance;
    // Radians, as face detection reports it.
    std::optional<float> yaw;
    // Bounding-box height over width of each eye region's points.
    std::optional<double> leftEyeAspectRatio;
    std::optional<double> rightEyeAspectRatio;
    // How each eye looks in the picture: a small normalised grey patch
    // placed by its corners (eye_appearance.h).
    std::optional<std::vector<float>> leftEyePatch;
    std::optional<std::vector<float>> rightEyePatch;
    // (nose centroid x - eye midpoint x) / interocular distance; positive when the
    // nose lies right of the eye midpoint in the image.
    std::optional<double> noseOffsetRatio;
    // True only for a face aligned on five points.
    bool hasReliableLandmarks = false;
    // Share of the face box covered by the chosen device rectangle, 0 to 1.
    std::optional<double> deviceOverlapFraction;
    // Glare of the face crop (the face box grown by 15 % a side, full resolution).
    std::optional<GlareSample> glare;
};

}  // namespace orvanta
