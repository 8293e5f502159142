// Image operations on the shared BGRA Image: crop, warp, resize, grey.
//
// Pixel coordinates here are continuous, origin at the top-left corner of the
// top-left pixel, y downwards: pixel (col, row) covers [col, col+1) × [row, row+1)
// and its centre is (col + 0.5, row + 0.5). This is the pixel space of
// image_coordinates.h, where face boxes and landmark points are too, so a box
// (0, 0, width, height) is the whole image.
//
// Warps and resizes interpolate with high quality (area averaging when
// shrinking, bicubic otherwise) and treat everything outside the source as
// transparent black (all four channels 0), which is what premultiplied BGRA
// calls "nothing".
//
//   auto face = cropImage(frame, faceBox);                        // shares pixels
//   auto aligned = warpImage(frame, landmarksToTemplate, {112, 112});
//   auto thumb = resizeImage(*face, {112, 112});                  // stretched
#pragma once

#include <optional>

#include <opencv2/core.hpp>

#include "platform/imaging/affine_transform.h"
#include "platform/imaging/image.h"
#include "platform/imaging/image_coordinates.h"

namespace orvanta {

// The pixels of `image` inside `rect`, after growing `rect` outwards to whole
// pixels and clipping it to the image (like CGImageCreateWithImageInRect); a
// negative size is standardised first. Nothing when that leaves no pixel or
// `rect` holds a non-number. Shares pixels.
std::optional<Image> cropImage(const Image& image, const PixelRect& rect);

// An image of `outputSize` in which the point p of `source` lands at
// sourceToOutput(p). Output pixels whose preimage lies outside `source` are
// transparent black. Nothing when the size is empty or the transform cannot be
// inverted (or holds a non-number).
std::optional<Image> warpImage(const Image& source, const AffineTransform& sourceToOutput, cv::Size outputSize);

// `image` stretched to `size` without keeping its aspect ratio; nothing for an
// empty image or an empty size.
std::optional<Image> resizeImage(const Image& image, cv::Size size);

// The grey levels of `image` (CV_8UC1), as detectors want them.
cv::Mat grayscalePixels(const Image& image);

}  // namespace orvanta
