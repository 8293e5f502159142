// Capture quality from detector confidence, sharpness and face size.
#include "platform/linux/vision/capture_quality.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace orvanta {

namespace {

// A non-finite measure maps to 0 rather than to either bound, so it zeroes the whole product in
// captureQuality.
double clamp01(double x) { return std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.0; }

}  // namespace

float captureQuality(const CaptureQualityInputs& inputs) {
    // With no score this gives (0 + 0.5) / 2 = 0.25; a score of 1.2 gives 0.85, and 1.5 or more
    // clamps to 1.
    const double confidence = clamp01((inputs.detectionScore.value_or(0.0) + 0.5) / 2);
    const double sharpness = clamp01((inputs.sharpness - 10) / 90);
    const double size = clamp01((inputs.faceWidth - 32) / 64);
    // Any zero factor zeroes the result. For example, confidence 1, sharpness 100 (s = 1) and
    // width 48 (z = 0.25) give 1 · 1 · 0.707 ≈ 0.71.
    return static_cast<float>(std::pow(confidence, 0.25) * std::sqrt(sharpness) * std::pow(size, 0.25));
}

double faceSharpness(const cv::Mat& gray, const cv::Rect2d& box) {
    if (!std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.width) || !std::isfinite(box.height))
        return 0;
    const double left = std::max(0.0, std::floor(box.x));
    const double top = std::max(0.0, std::floor(box.y));
    const double right = std::min<double>(gray.cols, std::ceil(box.x + box.width));
    const double bottom = std::min<double>(gray.rows, std::ceil(box.y + box.height));
    // A box lying wholly outside the image clips to no width or height and scores 0.
    if (!(right > left) || !(bottom > top)) return 0;
    const cv::Rect pixels(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                          static_cast<int>(bottom - top));
    if (pixels.empty()) return 0;
    cv::Mat face, laplacian;
    // The fixed 64 × 64 size makes the variance comparable across face sizes.
    cv::resize(gray(pixels), face, {64, 64}, 0, 0, cv::INTER_AREA);
    cv::Laplacian(face, laplacian, CV_64F);
    cv::Scalar mean, deviation;
    cv::meanStdDev(laplacian, mean, deviation);
    return deviation[0] * deviation[0];
}

}  // namespace orvanta
