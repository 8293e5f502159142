// How each eye looks in the picture, not in the landmark fit: a small grey
// patch of the eye, laid out along the line between its corners and
// normalised to zero mean and unit spread, so that two frames' patches of an
// eye compare by correlation whatever the exposure. A lid that closes
// changes the patch (the white of the eye and the iris give way to skin and
// a lash line); a picture of a face keeps its eyes as printed however the
// fit's eyelid points jump. The corners move little when eyelid points jump,
// so they place the patch.
//
//   liveness.leftEyePatch = EyeAppearance::patch(image, points, LandmarkRegion::leftEye);
//   double change = EyeAppearance::difference(*a.leftEyePatch, *b.leftEyePatch);   // 0 same … 2 inverted
#pragma once

#include <optional>
#include <vector>

#include "landmarks/landmark_point.h"
#include "platform/imaging/image.h"

namespace orvanta::EyeAppearance {

// Patch size in samples: along the corner line, and across it.
inline constexpr int patchWidth = 16;
inline constexpr int patchHeight = 8;

// The eye's patch: patchWidth x patchHeight grey samples (BT.601 luma, row by
// row) of the rectangle that runs along the line from the eye region's first
// point (one corner) to its farthest point (the other), 1.4 times their
// distance long and 0.7 times it tall, centred between them, normalised to
// zero mean and unit standard deviation. Nothing when the region has fewer
// than two points, the corners are less than 4 pixels apart, or the patch is
// flat (spread below one grey level). Pure; safe on any thread.
std::optional<std::vector<float>> patch(const Image& image, const std::vector<LandmarkPoint>& landmarks,
                                        LandmarkRegion eye);

// One minus the correlation of two patches: 0 for the same look, up to 2;
// 2 when the sizes differ or either is empty.
double difference(const std::vector<float>& a, const std::vector<float>& b);

}  // namespace orvanta::EyeAppearance
