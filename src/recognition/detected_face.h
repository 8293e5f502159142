// One face found in a still image: its box in image pixels and in the face
// analysis's normalised coordinates, capture quality, head angles, landmarks.
//
// detect() runs the face-analysis seam in its two steps: rectangles first and,
// only when there are faces, quality and landmarks for exactly those faces.
// The chosen face is then aligned (face_alignment.h) and recognised.
//
//   std::vector<DetectedFace> faces = DetectedFace::detect(frame.image);  // FaceAnalysisError
//   for (const DetectedFace& face : faces)
//       if (face.landmarks) ... LandmarkGeometry::centroid(..., face.imageSize) ...
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <opencv2/core/types.hpp>

#include "platform/imaging/image.h"
#include "platform/imaging/image_coordinates.h"
#include "platform/vision/face_analyzer.h"
#include "platform/vision/face_landmarks.h"

namespace orvanta {

struct DetectedFace {
    PixelRect boundingBox;                 // toPixels(normalizedBoundingBox, imageSize)
    NormalizedRect normalizedBoundingBox;  // as face analysis gives it
    std::optional<float> quality;          // capture quality, 0…1
    std::optional<float> yaw;              // radians; signs as platform/vision/face_analyzer.h describes
    std::optional<float> roll;
    std::optional<float> pitch;
    std::shared_ptr<const FaceLandmarks> landmarks;  // null when there are none
    cv::Size2d imageSize;                  // pixel size of the analysed image

    // The faces in `image`, in the order face analysis found them; empty when
    // there is none. Uses the installed FaceAnalyzer; throws FaceAnalysisError
    // unchanged. Blocks the calling thread; safe from any thread.
    static std::vector<DetectedFace> detect(const Image& image);
    static std::vector<DetectedFace> detect(const Image& image, FaceAnalyzer& analyzer);
};

}  // namespace orvanta
