// Device-rectangle choice around a face.
#include "liveness/device_rectangle_detector.h"

#include <exception>

#include "platform/core/platform_services.h"
#include "platform/imaging/image_coordinates.h"

namespace orvanta::DeviceRectangleDetector {

namespace {

double overlapFraction(const cv::Rect2d& rectangle, const cv::Rect2d& face, double faceArea) {
    const cv::Rect2d shared = rectangle & face;
    if (shared.width <= 0 || shared.height <= 0) return 0.0;
    return shared.area() / faceArea;
}

}  // namespace

RectangleDetectionRequest request() {
    RectangleDetectionRequest r;
    r.minimumConfidence = 0.6f;
    r.minimumSize = 0.15f;
    r.maximumObservations = 3;
    r.minimumAspectRatio = 0.35f;
    r.maximumAspectRatio = 1.0f;
    r.quadratureToleranceDegrees = 30.0f;
    return r;
}

cv::Rect2d toImagePixels(const cv::Rect2d& normalized, double width, double height) {
    const NormalizedRect box{normalized.x, normalized.y, normalized.width, normalized.height};
    return toCv(toPixels(box, {width, height}));
}

Detection detect(const Image& image, const cv::Rect2d& face) {
    return detect(image, face, required(platform().faceAnalyzer, "FaceAnalyzer"));
}

Detection detect(const Image& image, const cv::Rect2d& face, FaceAnalyzer& analyzer) {
    std::vector<DetectedRectangle> found;
    try {
        found = analyzer.detectRectangles(image, request());
    } catch (const std::exception&) {
        return {};  // a failed request finds nothing
    }
    const double width = image.width();
    const double height = image.height();
    std::vector<cv::Rect2d> rectangles;
    rectangles.reserve(found.size());
    for (const DetectedRectangle& r : found) rectangles.push_back(toImagePixels(r.boundingBox, width, height));
    return choose(rectangles, face);
}

Detection choose(const std::vector<cv::Rect2d>& rectangles, const cv::Rect2d& face) {
    if (rectangles.empty()) return {};
    const double faceArea = face.width * face.height;

    if (faceArea > 0) {
        std::size_t best = 0;
        double bestOverlap = overlapFraction(rectangles[0], face, faceArea);
        for (std::size_t i = 1; i < rectangles.size(); ++i) {
            const double overlap = overlapFraction(rectangles[i], face, faceArea);
            if (overlap > bestOverlap || (overlap == bestOverlap && rectangles[i].area() > rectangles[best].area())) {
                best = i;
                bestOverlap = overlap;
            }
        }
        return {rectangles[best], bestOverlap};
    }

    // No face area (or not a number): the largest rectangle, without a fraction.
    std::size_t largest = 0;
    for (std::size_t i = 1; i < rectangles.size(); ++i) {
        if (rectangles[i].area() > rectangles[largest].area()) largest = i;
    }
    return {rectangles[largest], std::nullopt};
}

}  // namespace orvanta::DeviceRectangleDetector
