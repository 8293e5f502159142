// Image: a thin, shared-pixel wrapper over a BGRA matrix.
#include "platform/imaging/image.h"

#include <stdexcept>

#include <opencv2/imgproc.hpp>

namespace orvanta {

// An empty matrix is accepted whatever its type and gives an empty Image; only a non-empty matrix
// that is not CV_8UC4 throws.
Image Image::fromMat(cv::Mat bgra) {
    if (!bgra.empty() && bgra.type() != CV_8UC4) throw std::invalid_argument("Image needs CV_8UC4 (BGRA) pixels");
    return Image(std::move(bgra));
}

Image Image::filled(int width, int height, cv::Scalar bgra) { return Image(cv::Mat(height, width, CV_8UC4, bgra)); }

// Empty input returns an empty Image before the type is checked, so it never throws. cvtColor
// writes into a new matrix, so the result never shares pixels with the input, and the added alpha
// channel is fully opaque.
Image Image::fromBgr(const cv::Mat& bgrOrGray) {
    if (bgrOrGray.empty()) return Image();
    cv::Mat bgra;
    switch (bgrOrGray.type()) {
    case CV_8UC3: cv::cvtColor(bgrOrGray, bgra, cv::COLOR_BGR2BGRA); break;
    case CV_8UC1: cv::cvtColor(bgrOrGray, bgra, cv::COLOR_GRAY2BGRA); break;
    default: throw std::invalid_argument("Image::fromBgr needs CV_8UC3 (BGR) or CV_8UC1 (grey) pixels");
    }
    return Image(std::move(bgra));
}

// Clipping to the image bounds means (-10, 0, 30, 20) on a 100×100 image yields (0, 0, 20, 20). A
// rectangle wholly outside the image yields an empty Image; any other result is a view on the same
// pixels.
Image Image::cropped(const cv::Rect& rect) const {
    const cv::Rect clipped = rect & cv::Rect(0, 0, width(), height());
    if (clipped.empty()) return Image();
    return Image(mat_(clipped));
}

Image Image::clone() const { return Image(mat_.clone()); }

}  // namespace orvanta
