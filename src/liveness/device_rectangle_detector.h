// Looks for a device-shaped rectangle (a phone, tablet or photo held up to the
// camera) around a face, and how much of the face box it covers.
//
//   auto found = DeviceRectangleDetector::detect(frameImage, face.boundingBox);
//   frame.deviceOverlapFraction = found.overlapFraction;
//
// Stateless; callable from any thread. The rectangles come from the face
// analyzer: the installed one (platformServices().faceAnalyzer()) or one passed in.
#pragma once

#include <optional>
#include <vector>

#include "platform/imaging/image.h"
#include "platform/imaging/image_coordinates.h"
#include "platform/vision/face_analyzer.h"
#include "platform/vision/rectangle_detection.h"

namespace orvanta::DeviceRectangleDetector {

struct Detection {
    // The chosen rectangle in pixels of the image.
    std::optional<PixelRect> rectangle;
    // Share of the face box it covers, 0 to 1; none when nothing was found or
    // the face box has no area.
    std::optional<double> overlapFraction;

    bool operator==(const Detection&) const = default;
};

// What the face analyzer is asked for: confidence 0.6, size 0.15, at most 3,
// aspect ratio 0.35 to 1, corners within 30 degrees of square.
RectangleDetectionRequest request();

// The rectangle that covers the most of `face` (pixels of `image`). The face
// analyzer's normalised rectangles are converted to pixels of `image` first. A
// failed detection or no rectangle gives nothing; a missing face analyzer is a
// wiring error (std::logic_error).
Detection detect(const Image& image, const PixelRect& face);
Detection detect(const Image& image, const PixelRect& face, FaceAnalyzer& analyzer);

// Picks among `rectangles` (pixels, in detection order): the largest overlap
// with `face`, then the larger area, then the earlier one. Without face area:
// the largest rectangle (earlier on ties) and no fraction.
Detection choose(const std::vector<PixelRect>& rectangles, const PixelRect& face);

}  // namespace orvanta::DeviceRectangleDetector
