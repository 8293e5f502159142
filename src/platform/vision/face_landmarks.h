// The 2-D landmarks that face analysis finds on one face.
//
// A face's landmarks are grouped into named features (eyes, brows, nose, lips,
// contour, median line and the two pupils). Each present feature holds an
// ordered list of points, stored normalised to the analysed image (0…1 of its
// width and height) with the origin at the BOTTOM-left, the way the face
// analysis reports them. The recognition code reads them in top-left pixels
// through LandmarkGeometry::pointsInPixels (landmarks/landmark_geometry.h),
// which converts them with platform/imaging/image_coordinates.h.
//
// "Left" and "right" are the person's own: the left eye is the eye on the right
// of an unmirrored camera picture.
//
//   FaceLandmarks landmarks;
//   landmarks.setRegion(FaceLandmarkFeature::nose, FaceLandmarkRegion({{0.5, 0.4}, {0.52, 0.41}}));
//   if (const FaceLandmarkRegion* nose = landmarks.region(FaceLandmarkFeature::nose))
//       for (NormalizedPoint p : nose->normalizedPoints()) ...
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/imaging/image_coordinates.h"

namespace orvanta {

// Every feature a face's landmarks may have, in a fixed order.
enum class FaceLandmarkFeature {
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
    leftPupil,
    rightPupil,
};
inline constexpr std::size_t faceLandmarkFeatureCount = 12;

// The ordered points of one landmark feature.
class FaceLandmarkRegion {
public:
    explicit FaceLandmarkRegion(std::vector<NormalizedPoint> normalizedPoints);

    // The points in region order.
    const std::vector<NormalizedPoint>& normalizedPoints() const { return normalizedPoints_; }
    std::size_t pointCount() const { return normalizedPoints_.size(); }

private:
    std::vector<NormalizedPoint> normalizedPoints_;
};

// The landmark features of one face; any of them may be absent.
class FaceLandmarks {
public:
    // The feature's region, or nullptr when the face has none.
    const FaceLandmarkRegion* region(FaceLandmarkFeature feature) const;
    void setRegion(FaceLandmarkFeature feature, FaceLandmarkRegion region);
    void removeRegion(FaceLandmarkFeature feature);

private:
    std::array<std::optional<FaceLandmarkRegion>, faceLandmarkFeatureCount> regions_;
};

}  // namespace orvanta
