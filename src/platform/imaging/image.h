// The bitmap image that camera frames, face crops and aligned faces travel in.
//
// Pixels are 8-bit BGRA with premultiplied alpha, the first row at the top.
// An Image shares its pixels on copy, like an immutable bitmap: code that
// wants to change pixels makes its own with `clone()` or builds a new one.
//
//   Image frame = Image::fromMat(bgraMat);      // takes a CV_8UC4 matrix
//   Image face = frame.cropped(faceRect);       // shares pixels, no copy
//   cv::Mat pixels = face.mat();                // read-only view
//
// The operations that make new images (crop to a fractional rectangle, warp,
// resize, grey conversion) are in platform/imaging.h.
#pragma once

#include <opencv2/core.hpp>

namespace orvanta {

class Image {
public:
    Image() = default;

    // Wraps a CV_8UC4 matrix in BGRA order; throws std::invalid_argument for any other type.
    static Image fromMat(cv::Mat bgra);
    // A new image of the given size filled with one colour (B, G, R, A).
    static Image filled(int width, int height, cv::Scalar bgra);
    // An opaque copy of an 8-bit BGR (CV_8UC3) or grey (CV_8UC1) matrix, as
    // decoders and cameras deliver them; throws std::invalid_argument otherwise.
    static Image fromBgr(const cv::Mat& bgrOrGray);

    int width() const { return mat_.cols; }
    int height() const { return mat_.rows; }
    cv::Size size() const { return mat_.size(); }
    std::size_t bytesPerRow() const { return mat_.step[0]; }
    bool isEmpty() const { return mat_.empty(); }

    // The pixels (CV_8UC4, BGRA). Treat them as read-only: they may be shared.
    const cv::Mat& mat() const { return mat_; }
    // The part inside `rect` (clipped to the image), sharing pixels.
    Image cropped(const cv::Rect& rect) const;
    // A deep copy with pixels of its own.
    Image clone() const;

private:
    explicit Image(cv::Mat mat) : mat_(std::move(mat)) {}
    cv::Mat mat_;
};

}  // namespace orvanta
