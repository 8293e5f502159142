// The ten named landmark regions of a face, in their fixed order.
//
// The order is the order in which landmark points are extracted and compared
// across frames; the text of a region is its case name ("leftEye", ...), which
// the liveness analysis uses as a key.
//
//   for (LandmarkRegion region : allLandmarkRegions) ...
//   std::string_view name = text(LandmarkRegion::noseCrest);        // "noseCrest"
//   std::optional<LandmarkRegion> r = landmarkRegionFromText("nose");
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/vision/face_landmarks.h"

namespace orvanta {

enum class LandmarkRegion {
    leftEye,
    rightEye,
    leftEyebrow,
    rightEyebrow,
    nose,
    noseCrest,
    outerLips,
    innerLips,
    faceContour,
    medianLine,
};

inline constexpr std::array<LandmarkRegion, 10> allLandmarkRegions{
    LandmarkRegion::leftEye,    LandmarkRegion::rightEye,    LandmarkRegion::leftEyebrow, LandmarkRegion::rightEyebrow,
    LandmarkRegion::nose,       LandmarkRegion::noseCrest,   LandmarkRegion::outerLips,   LandmarkRegion::innerLips,
    LandmarkRegion::faceContour, LandmarkRegion::medianLine,
};

// The region's text value, equal to its case name.
std::string_view text(LandmarkRegion region);
// The region named exactly `text`; nothing for any other text (case matters).
std::optional<LandmarkRegion> landmarkRegionFromText(std::string_view text);
// The face-analysis feature this region reads.
FaceLandmarkFeature landmarkFeature(LandmarkRegion region);

}  // namespace orvanta

// A region hashes like its text value.
template <>
struct std::hash<orvanta::LandmarkRegion> {
    std::size_t operator()(orvanta::LandmarkRegion region) const noexcept {
        return std::hash<std::string_view>{}(orvanta::text(region));
    }
};
