// Device-rectangle choice around a face.
#include "liveness/device_rectangle_detector.h"

#include <algorithm>
#include <exception>

#include "platform/core/platform_services.h"

namespace orvanta::DeviceRectangleDetector {

namespace {

// The area of rectangle ∩ face over the face's area; 0 when they do not overlap.
double overlapFraction(const PixelRect& rectangle, const PixelRect& face, double faceArea) {
    // The intersection takes the inner edge on each side (the larger left and top, the smaller
    // right and bottom); for face (0, 0, 10, 10) and rectangle (5, 5, 10, 10) it is 5 by 5, so the
    // fraction is 25 / 100 = 0.25.
    const double left = std::max(rectangle.x, face.x);
    const double top = std::max(rectangle.y, face.y);
    const double width = std::min(rectangle.x + rectangle.width, face.x + face.width) - left;
    const double height = std::min(rectangle.y + rectangle.height, face.y + face.height) - top;
    // Boxes that only touch or lie apart give a width or height of 0 or less and count as no
    // overlap.
    if (width <= 0 || height <= 0) return 0.0;
    return width * height / faceArea;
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

Detection detect(const Image& image, const PixelRect& face) {
    return detect(image, face, platformServices().faceAnalyzer());
}

Detection detect(const Image& image, const PixelRect& face, FaceAnalyzer& analyzer) {
    std::vector<DetectedRectangle> found;
    try {
        // Only exceptions derived from std::exception become an empty detection; the analyzer's
        // boxes are normalised, so each is converted with this image's width and height before the
        // choice.
        found = analyzer.detectRectangles(image, request());
    } catch (const std::exception&) {
        return {};  // a failed request finds nothing
    }
    const cv::Size2d imageSize(image.width(), image.height());
    std::vector<PixelRect> rectangles;
    rectangles.reserve(found.size());
    for (const DetectedRectangle& r : found) rectangles.push_back(toPixels(r.boundingBox, imageSize));
    return choose(rectangles, face);
}

Detection choose(const std::vector<PixelRect>& rectangles, const PixelRect& face) {
    if (rectangles.empty()) return {};
    const double faceArea = face.area();

    // A face area of 0, below 0 or NaN fails this test and falls through to the largest-rectangle
    // choice.
    if (faceArea > 0) {
        std::size_t best = 0;
        double bestOverlap = overlapFraction(rectangles[0], face, faceArea);
        for (std::size_t i = 1; i < rectangles.size(); ++i) {
            const double overlap = overlapFraction(rectangles[i], face, faceArea);
            // Strict comparisons keep the earlier rectangle on a full tie; when no rectangle
            // overlaps the face the largest one still wins here, but its fraction is returned as
            // 0, not as nothing.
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
        // Strict comparison keeps the earliest of equally large rectangles.
        if (rectangles[i].area() > rectangles[largest].area()) largest = i;
    }
    return {rectangles[largest], std::nullopt};
}

}  // namespace orvanta::DeviceRectangleDetector
