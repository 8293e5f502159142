// The capture quality of a detected face: how well suited it is to recognition,
// from 0 to 1.
//
// Three measures, each mapped onto 0…1, combine as c^0.25 · s^0.5 · z^0.25:
//   c, detector confidence: (score + 0.5) / 2 for dlib's HOG score (0 at the
//      detection threshold gives 0.25, 1.5 or more gives 1); an unknown score
//      counts as the threshold;
//   s, sharpness: the variance of the Laplacian of the face box scaled to
//      64 × 64 grey pixels, (v − 10) / 90 (a sharp face scores 100 or more,
//      a face blurred by about 1.5 px at that scale 30, a smeared one under 10);
//   z, size: (face width in pixels − 32) / 64, full from 96 px.
// Calibrated on the Debian photo sets: real, sharp frontal faces of 50 px and
// more score 0.6 to 1 and clear the enrollment's 0.45; blurred or tiny faces
// fall below it.
//
//   float q = captureQuality({.detectionScore = 1.2, .sharpness = faceSharpness(gray, box), .faceWidth = 180});
#pragma once

#include <optional>

#include <opencv2/core.hpp>

namespace orvanta {

struct CaptureQualityInputs {
    std::optional<double> detectionScore;  // dlib HOG detection confidence
    double sharpness = 0;                  // faceSharpness()
    double faceWidth = 0;                  // pixels of the analysed image
};

float captureQuality(const CaptureQualityInputs& inputs);

// The variance of the Laplacian of `box` (pixels of `gray`, clipped to it)
// scaled to 64 × 64; 0 when the box holds no pixel.
double faceSharpness(const cv::Mat& gray, const cv::Rect2d& box);

}  // namespace orvanta
