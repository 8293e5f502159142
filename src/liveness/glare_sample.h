// The glare measure of a face crop: how much of it is small, bright and
// colourless highlight (the reflection of a glossy screen or photo), and how
// tightly those highlights cluster.
//
//   if (auto glare = GlareSample::measure(faceCrop)) {
//       log(glare->specularFraction, glare->specularClusterRatio);
//   }
#pragma once

#include <optional>

#include "platform/imaging/image.h"

namespace orvanta {

struct GlareSample {
    // Width of the measured image in pixels.
    double cropPixelWidth = 0;
    // Specular pixels over all pixels of the image.
    float specularFraction = 0;
    // Specular pixels in the fullest cell of an 8 x 8 grid over all specular
    // pixels; 0 when there are none.
    float specularClusterRatio = 0;

    bool operator==(const GlareSample&) const = default;

    // Nothing for an empty image. Pure; safe on any thread.
    static std::optional<GlareSample> measure(const Image& image);

    // The grid cell (8 * row band + column band) that pixel (row, column) of
    // a width x height image falls into.
    static int gridCell(int row, int column, int width, int height);
};

}  // namespace orvanta
