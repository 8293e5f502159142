// How bright the face and the rest of a camera frame are, measured cheaply on
// a 160-pixel-wide copy of the frame with the standard luma weights.
//
// The scan's frame analysis takes one sample per analysed frame; the scan loop
// keeps the last few and, in test scans, compares them before and after the
// screen flash.
//
//   if (auto luma = FrameLuma::sample(frame.image(), face.boundingBox)) {
//       history.push_back({frame.capturedAt(), *luma});     // luma->face, luma->background, ...
//   }
#pragma once

#include <optional>

#include "platform/imaging/image.h"
#include "platform/imaging/image_coordinates.h"

namespace orvanta::FrameLuma {

// Mean luma on the 0…255 scale of 8-bit channels.
struct Sample {
    // The pixels inside the face rectangle.
    float face = 0;
    // Every other pixel.
    float background = 0;
    // The face pixels of the upper and of the lower half of the face rectangle; 0 when there are none.
    float faceTop = 0;
    float faceBottom = 0;
    // Face pixels over all pixels, 0…1.
    float faceFraction = 0;

    bool operator==(const Sample&) const = default;
};

// The width of the copy the sample is measured on.
inline constexpr int copyWidth = 160;

// The brightness of `face` (pixels of `image`, origin top left) and of the rest
// of `image`, measured on a copy stretched to 160 pixels wide. Nothing when the
// image is empty, when the face covers less than 2 × 2 pixels of the copy after
// clipping, or when it covers all of it. Pure; any thread.
std::optional<Sample> sample(const Image& image, const PixelRect& face);

}  // namespace orvanta::FrameLuma
