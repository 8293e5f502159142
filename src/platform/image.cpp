// Image: a thin, shared-pixel wrapper over a BGRA matrix.
#include "platform/image.h"

#include <stdexcept>

namespace orvanta {

// An empty matrix passes whatever its type, so an empty cv::Mat gives an empty Image; any other
// non-CV_8UC4 matrix throws before anything is wrapped.
Image Image::fromMat(cv::Mat bgra) {
    if (!bgra.empty() && bgra.type() != CV_8UC4) throw std::invalid_argument("Image needs CV_8UC4 (BGRA) pixels");
    return Image(std::move(bgra));
}

Image Image::filled(int width, int height, cv::Scalar bgra) { return Image(cv::Mat(height, width, CV_8UC4, bgra)); }

// Intersecting with the image bounds clips the request, so (-10, 0, 30, 20) on a 100×100 image
// becomes (0, 0, 20, 20); the result is a view that shares the parent's pixels.
Image Image::cropped(const cv::Rect& rect) const {
    const cv::Rect clipped = rect & cv::Rect(0, 0, width(), height());
    if (clipped.empty()) return Image();
    return Image(mat_(clipped));
}

Image Image::clone() const { return Image(mat_.clone()); }

}  // namespace orvanta
