// The small numerical toolkit of the face pipeline, over landmarks and point sets.
//
// Alignment fits a similarity from landmarks to a template; frame analysis
// reads eye distance, eye shape and region centres; the liveness analysis fits
// robust homographies between frames. Everything here is a pure function,
// safe from any thread; impossible input gives nothing, never an exception.
//
// Landmark regions come from face analysis normalised with a bottom-left
// origin; every landmark point read here is a PixelPoint (top-left image
// pixels, converted by platform/imaging/image_coordinates.h). The fits,
// projections and normalisations work on plain 2-D vectors (cv::Point2d) in
// whatever space the caller gives both sides in: alignment fits in a drawing
// space of its own, liveness in the pixels of two frames.
//
//   auto eyes = LandmarkGeometry::interocularDistance(*face.landmarks, face.imageSize);
//   std::vector<PixelPoint> mouth = LandmarkGeometry::pointsInPixels(*lips, face.imageSize);
//   auto t = LandmarkGeometry::fitSimilarity(sourcePoints, targetPoints);       // x' = a·x − b·y + tx ...
//   auto h = LandmarkGeometry::robustHomography(pointsBefore, pointsAfter);
//   double m = LandmarkGeometry::median({3, 1, 2});                              // 2
#pragma once

#include <optional>
#include <vector>

#include <opencv2/core/types.hpp>

#include "landmarks/homography.h"
#include "landmarks/landmark_point.h"
#include "platform/imaging/affine_transform.h"
#include "platform/imaging/image_coordinates.h"
#include "platform/vision/face_landmarks.h"

namespace orvanta::LandmarkGeometry {

// Hartley normalisation of a point set: p ↦ (scale·(x − centre.x), scale·(y − centre.y)).
struct Normalization {
    double scale = 1;
    cv::Point2d centre;
};

// The region's points in pixels of an image of `imageSize` (origin top-left),
// in the region's own order.
std::vector<PixelPoint> pointsInPixels(const FaceLandmarkRegion& region, cv::Size2d imageSize);
// The mean of the region's points; nothing for an empty region.
std::optional<PixelPoint> centroid(const FaceLandmarkRegion& region, cv::Size2d imageSize);
// The centroid of one feature's region; nothing when the face lacks it or it is empty.
std::optional<PixelPoint> featureCentroid(const FaceLandmarks& landmarks, FaceLandmarkFeature feature,
                                          cv::Size2d imageSize);
// An eye's centre: the centroid of its pupil region, else of its eye region;
// nothing when the face has neither.
std::optional<PixelPoint> eyeCentre(const FaceLandmarks& landmarks, FaceLandmarkFeature pupil,
                                    FaceLandmarkFeature eye, cv::Size2d imageSize);
// The distance between the eye centres (pupil centroid, else eye-region
// centroid, on each side on its own); nothing when a side has neither.
std::optional<double> interocularDistance(const FaceLandmarks& landmarks, cv::Size2d imageSize);
// Height over width of the region's bounding box; needs 3 or more points and a width above 0.
std::optional<double> aspectRatio(const FaceLandmarkRegion& region, cv::Size2d imageSize);
// The points of all ten regions, by region order and then by index.
std::vector<LandmarkPoint> extractLandmarkPoints(const FaceLandmarks& landmarks, cv::Size2d imageSize);

// The least-squares scale, rotation and translation (never a reflection) from
// `source` to `target`: (a, b, −b, a, tx, ty). Needs equal counts of 2 or more
// and source points that do not all coincide.
std::optional<AffineTransform> fitSimilarity(const std::vector<cv::Point2d>& source,
                                             const std::vector<cv::Point2d>& target);

// Centre and scale that move the points' centroid to 0 and their mean
// distance from it to √2; nothing for no points or a mean distance ≤ 1e-8.
std::optional<Normalization> normalizationTransform(const std::vector<cv::Point2d>& points);

// Solves matrix · x = rhs by Gaussian elimination with partial pivoting;
// nothing for a non-square matrix or a pivot below 1e-12.
std::optional<std::vector<double>> solveLinearSystem(std::vector<std::vector<double>> matrix, std::vector<double> rhs);

// T_target⁻¹ · normalized · T_source, without rescaling.
Homography denormalizeHomography(const Homography& normalized, const Normalization& source,
                                 const Normalization& target);

// The homography from `source` to `target` by the weighted, normalised direct
// linear transform. Needs 4 or more points, equal counts, and as many weights
// as points when weights are given; a point whose weight is not above 0 is left out.
std::optional<Homography> fitHomography(const std::vector<cv::Point2d>& source, const std::vector<cv::Point2d>& target,
                                        const std::optional<std::vector<double>>& weights = std::nullopt);

// fitHomography followed by two passes of Tukey-biweight reweighting on the
// residuals; fails only when the first, unweighted fit fails.
std::optional<Homography> robustHomography(const std::vector<cv::Point2d>& source,
                                           const std::vector<cv::Point2d>& target);

// The point mapped through `h`, or `point` itself where the denominator is within 1e-12 of 0.
cv::Point2d project(const Homography& h, cv::Point2d point);

// The middle value (mean of the two middle values for an even count); 0 for none.
double median(std::vector<double> values);

// The Tukey-biweight scale factor: the tuning constant 4.685 times the
// median-absolute-deviation consistency factor 1.4826.
inline constexpr double biweightScale = 4.685 * 1.4826;

}  // namespace orvanta::LandmarkGeometry
