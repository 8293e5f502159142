// A detected face that carries only its box (and, where given, its landmarks),
// as the alignment and the recognition pipeline are handed one in tests.
#pragma once

#include <memory>
#include <utility>

#include "platform/imaging/image_coordinates.h"
#include "recognition/detected_face.h"

namespace orvanta::testing {

inline DetectedFace faceWithBox(PixelRect box, cv::Size2d imageSize,
                                std::shared_ptr<const FaceLandmarks> landmarks = {}) {
    DetectedFace face;
    face.boundingBox = box;
    face.imageSize = imageSize;
    face.landmarks = std::move(landmarks);
    return face;
}

}  // namespace orvanta::testing
