// What the face analyzer's rectangle detection is asked for and what it finds:
// quadrilaterals in an image that look like the outline of a phone, tablet or
// printed photo.
//
//   RectangleDetectionRequest request;            // the liveness probe's defaults
//   for (const DetectedRectangle& r : analyzer.detectRectangles(image, request)) {
//       PixelRect box = toPixels(r.boundingBox, {image.width(), image.height()});
//   }
#pragma once

#include "platform/imaging/image_coordinates.h"

namespace orvanta {

struct RectangleDetectionRequest {
    // Smallest confidence (0 to 1) a rectangle must have to be reported.
    float minimumConfidence = 0.6f;
    // Smallest size of a rectangle: its shorter side over the image's shorter side.
    float minimumSize = 0.15f;
    // At most this many rectangles, the most confident first.
    int maximumObservations = 3;
    // Shorter side over longer side, inclusive bounds.
    float minimumAspectRatio = 0.35f;
    float maximumAspectRatio = 1.0f;
    // How far, in degrees, each corner angle may be from a right angle.
    float quadratureToleranceDegrees = 30.0f;

    bool operator==(const RectangleDetectionRequest&) const = default;
};

struct DetectedRectangle {
    // The bounding box of the four corners, normalised like face rectangles.
    NormalizedRect boundingBox;
    // How well the outline is supported by the image's edges, 0 to 1.
    float confidence = 0;
};

}  // namespace orvanta
