// The conversions between normalised (bottom-left) and pixel (top-left) image coordinates.
#include "platform/imaging/image_coordinates.h"

#include <ostream>

namespace orvanta {

namespace {

// Moves the origin to the opposite edge on each axis whose extent is negative.
template <typename Rect>
Rect standardizedRect(Rect box) {
    // Adding a negative extent to the origin moves it to the other edge, so x = 0.6 with width =
    // -0.2 becomes x = 0.4 with width = 0.2, which covers the same span.
    if (box.width < 0) {
        box.x += box.width;
        box.width = -box.width;
    }
    if (box.height < 0) {
        box.y += box.height;
        box.height = -box.height;
    }
    return box;
}

}  // namespace

NormalizedRect NormalizedRect::standardized() const { return standardizedRect(*this); }

PixelRect PixelRect::standardized() const { return standardizedRect(*this); }

// Only y flips, because both spaces measure x from the left. For 640×480, (0.5, 0.75) gives x =
// 320 and y = 480 − 360 = 120.
PixelPoint toPixels(NormalizedPoint point, cv::Size2d imageSize) {
    return {point.x * imageSize.width, imageSize.height - point.y * imageSize.height};
}

// Normalised y is the box's bottom edge, and (1 − y)·height is that edge's pixel row; subtracting
// the pixel height then reaches the top edge. For (0.25, 0.5, 0.5, 0.25) at 640×480 the height is
// 120 and the top is 240 − 120 = 120, giving (160, 120, 320, 120).
PixelRect toPixels(const NormalizedRect& box, cv::Size2d imageSize) {
    const NormalizedRect s = box.standardized();
    const double height = s.height * imageSize.height;
    return {s.x * imageSize.width, (1 - s.y) * imageSize.height - height, s.width * imageSize.width, height};
}

// For 640×480, (320, 120) gives (0.5, (480 − 120) / 480 = 0.75), which is the inverse of the
// toPixels example.
NormalizedPoint toNormalized(PixelPoint point, cv::Size2d imageSize) {
    return {point.x / imageSize.width, (imageSize.height - point.y) / imageSize.height};
}

// The box's bottom pixel row is s.y + s.height, and flipping it gives the normalised bottom edge.
// For (160, 120, 320, 120) at 640×480 that is (480 − 240) / 480 = 0.5, giving back (0.25, 0.5,
// 0.5, 0.25).
NormalizedRect toNormalized(const PixelRect& box, cv::Size2d imageSize) {
    const PixelRect s = box.standardized();
    return {s.x / imageSize.width, (imageSize.height - s.y - s.height) / imageSize.height, s.width / imageSize.width,
            s.height / imageSize.height};
}

std::ostream& operator<<(std::ostream& out, const NormalizedPoint& point) {
    return out << "normalized(" << point.x << ", " << point.y << ")";
}

std::ostream& operator<<(std::ostream& out, const NormalizedRect& box) {
    return out << "normalized(" << box.x << ", " << box.y << ", " << box.width << ", " << box.height << ")";
}

std::ostream& operator<<(std::ostream& out, const PixelPoint& point) {
    return out << "pixels(" << point.x << ", " << point.y << ")";
}

std::ostream& operator<<(std::ostream& out, const PixelRect& box) {
    return out << "pixels(" << box.x << ", " << box.y << ", " << box.width << ", " << box.height << ")";
}

}  // namespace orvanta
