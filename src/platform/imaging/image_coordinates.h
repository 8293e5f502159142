// Points and boxes in an image, each type bound to one coordinate space, so a
// normalised box cannot be passed where a pixel box is meant.
//
// Face analysis reports its findings the way a vision framework does, in
// NORMALISED coordinates: 0…1 of the image's width and height, origin at the
// BOTTOM-left, y upwards (face rectangles, landmark points, detected device
// rectangles). Everything the pipeline computes afterwards (face boxes, crops,
// landmark geometry, alignment, liveness) works in PIXELS of the analysed
// image: origin at the TOP-left, y downwards, continuous, so the pixel
// (col, row) covers [col, col + 1) × [row, row + 1).
//
// toPixels and toNormalized are the one place where the two spaces meet. They
// take the pixel size of the image the coordinates belong to. A box is
// standardised before it is converted (a negative width or height moves its
// origin to the opposite edge), so a converted box never has a negative size.
//
//   const cv::Size2d size(640, 480);
//   PixelRect face = toPixels(NormalizedRect{0.25, 0.5, 0.5, 0.25}, size);   // (160, 120, 320, 120)
//   NormalizedPoint eye = toNormalized(PixelPoint{320, 120}, size);          // (0.5, 0.75)
//   cropImage(frame, face);                     // pixel boxes go on to cropping and drawing
//   cv::Rect2d forOpenCv = toCv(face);          // only where an OpenCV call wants its own type
#pragma once

#include <iosfwd>

#include <opencv2/core/types.hpp>

namespace orvanta {

// 0…1 of the image's width and height, origin bottom-left, y upwards.
struct NormalizedPoint {
    double x = 0;
    double y = 0;

    bool operator==(const NormalizedPoint&) const = default;
};

// A box in normalised coordinates; (x, y) is its bottom-left corner when it is standardised.
struct NormalizedRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const NormalizedRect&) const = default;

    // The same box with a non-negative width and height.
    NormalizedRect standardized() const;
    NormalizedPoint centre() const { return {x + width / 2, y + height / 2}; }
    double area() const { return width * height; }
};

// Pixels of the image, origin top-left, y downwards.
struct PixelPoint {
    double x = 0;
    double y = 0;

    bool operator==(const PixelPoint&) const = default;
};

// A box in pixels; (x, y) is its top-left corner when it is standardised.
struct PixelRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const PixelRect&) const = default;

    // The same box with a non-negative width and height.
    PixelRect standardized() const;
    double area() const { return width * height; }
};

// Normalised (bottom-left) to pixels (top-left) of an image of `imageSize`:
// x · width and height − y · height for a point; for a box, standardised first,
// x · width, (1 − y) · height − box height · height, and both sides scaled.
PixelPoint toPixels(NormalizedPoint point, cv::Size2d imageSize);
PixelRect toPixels(const NormalizedRect& box, cv::Size2d imageSize);

// Pixels (top-left) of an image of `imageSize` to normalised (bottom-left);
// the inverse of toPixels.
NormalizedPoint toNormalized(PixelPoint point, cv::Size2d imageSize);
NormalizedRect toNormalized(const PixelRect& box, cv::Size2d imageSize);

// The OpenCV boundary: pixel coordinates in OpenCV's own types, and back.
inline cv::Point2d toCv(PixelPoint point) { return {point.x, point.y}; }
inline cv::Rect2d toCv(const PixelRect& box) { return {box.x, box.y, box.width, box.height}; }
inline PixelPoint pixelPointFromCv(const cv::Point2d& point) { return {point.x, point.y}; }
inline PixelRect pixelRectFromCv(const cv::Rect2d& box) { return {box.x, box.y, box.width, box.height}; }

// Printed with their space, for test failures: "normalized(x, y)", "pixels(x, y, width, height)".
std::ostream& operator<<(std::ostream& out, const NormalizedPoint& point);
std::ostream& operator<<(std::ostream& out, const NormalizedRect& box);
std::ostream& operator<<(std::ostream& out, const PixelPoint& point);
std::ostream& operator<<(std::ostream& out, const PixelRect& box);

}  // namespace orvanta
