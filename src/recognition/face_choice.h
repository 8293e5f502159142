// Which detected face to work on.
//
// The unlock scan follows one face from frame to frame: primaryFace ignores
// faces narrower than 0.21 of the image, keeps the face nearest the one it
// tracked when that is closer than 0.3, and otherwise takes the largest.
// Enrollment simply takes the largest face. Both are pure; the recognition
// pipeline offers them as its own operations.
//
//   auto face = FaceChoice::primaryFace(faces, trackedBox);   // trackedBox: normalised, optional
//   auto face = FaceChoice::largestFace(faces);
#pragma once

#include <optional>
#include <vector>

#include "platform/imaging/image_coordinates.h"
#include "recognition/detected_face.h"

namespace orvanta::FaceChoice {

// Smallest normalised width a face needs for the unlock scan.
inline constexpr double minimumPrimaryWidth = 0.21;
// A face whose centre lies closer than this (normalised) to the tracked box's
// centre is the same face.
inline constexpr double trackingDistance = 0.3;

std::optional<DetectedFace> primaryFace(const std::vector<DetectedFace>& faces,
                                        const std::optional<NormalizedRect>& previousBox);
std::optional<DetectedFace> largestFace(const std::vector<DetectedFace>& faces);

}  // namespace orvanta::FaceChoice
