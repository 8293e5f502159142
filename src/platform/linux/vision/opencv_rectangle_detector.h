// Rectangle detection with OpenCV for the face analyzer: quadrilaterals
// traced from Canny edges, simplified with approxPolyDP and kept when their
// corners, proportions, size and edge support fit the request. The Linux face
// analyzer (DlibFaceAnalyzer::detectRectangles) answers with it.
//
//   RectangleDetectionScratch scratch;            // one per thread, kept between frames
//   auto rects = detectRectanglesWithOpenCv(frame, RectangleDetectionRequest{}, scratch);
#pragma once

#include <array>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/imaging/image.h"
#include "platform/vision/rectangle_detection.h"

namespace orvanta {

// The image-sized working buffers of one detection, kept by the caller so that
// frames of one size reuse them instead of allocating (and faulting in) fresh
// ones each time. One detection at a time may use a scratch.
struct RectangleDetectionScratch {
    cv::Mat gray;                 // smoothed grey image
    cv::Mat smoothColour;         // smoothed BGRA image the edge support reads
    cv::Mat edges;                // Canny edges before closing
    cv::Mat localMean;            // local mean of the grey image
    std::array<cv::Mat, 4> maps;  // the outline maps
};

// The rectangles of `image` that satisfy `request`, merged where two trace the
// same outline, most confident first (ties: larger, then higher, then further
// left), at most `request.maximumObservations` of them. Boxes are normalised
// with the origin at the bottom left. An empty image gives none.
std::vector<DetectedRectangle> detectRectanglesWithOpenCv(const Image& image, const RectangleDetectionRequest& request,
                                                          RectangleDetectionScratch& scratch);

// The same with buffers of its own.
std::vector<DetectedRectangle> detectRectanglesWithOpenCv(const Image& image, const RectangleDetectionRequest& request);

}  // namespace orvanta
