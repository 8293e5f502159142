// The 2-D landmarks that face analysis finds on one face.
//
// A face's landmarks are grouped into named features (eyes, brows, nose, lips,
// contour, median line and the two pupils). Each present feature holds an
// ordered list of points, stored normalised to the analysed image (0…1 of its
// width and height) with the origin at the BOTTOM-left, the way the face
// analysis reports them. `pointsInImage` turns them into pixels of an image of
// a given size, still bottom-left; the recognition code flips them to the
// top-left pixel space it works in (see landmarks/landmark_geometry.h).
//
// "Left" and "right" are the person's own: the left eye is the eye on the right
// of an unmirrored camera picture.
//
//   FaceLandmarks landmarks;
//   landmarks.setRegion(FaceLandmarkFeature::nose, FaceLandmarkRegion({{0.5, 0.4}, {0.52, 0.41}}));
//   if (const FaceLandmarkRegion* nose = landmarks.region(FaceLandmarkFeature::nose))
//       auto pixels = nose->pointsInImage({640, 360});      // bottom-left pixels
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include <opencv2/core/types.hpp>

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
    // Points normalised to the analysed image, origin bottom-left.
    explicit FaceLandmarkRegion(std::vector<cv::Point2d> normalizedPoints);
    // The same region from points in pixels of an image of `imageSize`, origin bottom-left.
    static FaceLandmarkRegion fromPointsInImage(const std::vector<cv::Point2d>& points, cv::Size2d imageSize);

    const std::vector<cv::Point2d>& normalizedPoints() const { return normalizedPoints_; }
    std::size_t pointCount() const { return normalizedPoints_.size(); }
    // The points in pixels of an image of `imageSize`, origin bottom-left, in region order.
    std::vector<cv::Point2d> pointsInImage(cv::Size2d imageSize) const;

private:
    std::vector<cv::Point2d> normalizedPoints_;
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
