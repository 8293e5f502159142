// Rectangle detection with OpenCV for the face analyzer: quadrilaterals
// traced from Canny edges, simplified with approxPolyDP and kept when their
// corners, proportions, size and edge support fit the request. The Linux face
// analyzer (DlibFaceAnalyzer::detectRectangles) answers with it.
//
//   auto rects = detectRectanglesWithOpenCv(frame, RectangleDetectionRequest{});
#pragma once

#include <vector>

#include "platform/imaging/image.h"
#include "platform/vision/rectangle_detection.h"

namespace orvanta {

// The rectangles of `image` that satisfy `request`, merged where two trace the
// same outline, most confident first (ties: larger, then higher, then further
// left), at most `request.maximumObservations` of them. Boxes are normalised
// with the origin at the bottom left. An empty image gives none.
std::vector<DetectedRectangle> detectRectanglesWithOpenCv(const Image& image, const RectangleDetectionRequest& request);

}  // namespace orvanta
