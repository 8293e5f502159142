// How the 68 points of the iBUG face layout (dlib's shape predictor) become
// the named landmark features of face analysis.
//
// Point indices, 0-based: faceContour 0–16; rightEyebrow 17–21 and leftEyebrow
// 22–26 (the person's own sides: their right is on the left of an unmirrored
// picture); noseCrest 27–30; nose 31–35; rightEye 36–41; leftEye 42–47;
// outerLips 48–59; innerLips 60–67; medianLine 27, 28, 29, 30, 33, 51, 62, 66,
// 57, 8 (top to bottom); each pupil is the centroid of its eye's six points.
//
//   Ibug68Points points = ...;                               // pixels of the image
//   FaceLandmarks landmarks = landmarksFromIbug68(points, {640, 360});
#pragma once

#include <array>

#include <opencv2/core/types.hpp>

#include "platform/imaging/image_coordinates.h"
#include "platform/vision/face_landmarks.h"

namespace orvanta {

inline constexpr std::size_t ibugPointCount = 68;
using Ibug68Points = std::array<PixelPoint, ibugPointCount>;

// `points` are in pixels of an image of `imageSize`.
FaceLandmarks landmarksFromIbug68(const Ibug68Points& points, cv::Size2d imageSize);

}  // namespace orvanta
