// PixelBuffer helpers and the matrix-backed buffer.
#include "platform/capture/pixel_buffer.h"

#include <stdexcept>

#include <opencv2/imgproc.hpp>

namespace orvanta {

// Each case gives the stored bytes per pixel; yuyv422 counts 2 because one 4-byte group (Y0, U,
// Y1, V) covers two pixels.
int bytesPerPixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::bgra32: return 4;
    case PixelFormat::bgr24:
    case PixelFormat::rgb24: return 3;
    case PixelFormat::gray8: return 1;
    case PixelFormat::yuyv422: return 2;
    }
    return 0;
}

// The channel count is the byte count, since every format uses 8-bit channels: bgr24 gives 3 and
// so CV_8UC3, bgra32 gives CV_8UC4.
int matTypeOf(PixelFormat format) { return CV_8UC(bytesPerPixel(format)); }

// An empty input returns an empty matrix without calling OpenCV. The bgra32 case clones, so the
// result never shares memory with the caller's pixels.
cv::Mat toBgra(const cv::Mat& pixels, PixelFormat format) {
    cv::Mat bgra;
    if (pixels.empty()) return bgra;
    switch (format) {
    case PixelFormat::bgra32: bgra = pixels.clone(); break;
    case PixelFormat::bgr24: cv::cvtColor(pixels, bgra, cv::COLOR_BGR2BGRA); break;
    case PixelFormat::rgb24: cv::cvtColor(pixels, bgra, cv::COLOR_RGB2BGRA); break;
    case PixelFormat::gray8: cv::cvtColor(pixels, bgra, cv::COLOR_GRAY2BGRA); break;
    // The YUYV conversion reads a CV_8UC2 matrix of w columns and yields w BGRA pixels, for
    // example 640x480 CV_8UC2 into 640x480 CV_8UC4.
    case PixelFormat::yuyv422: cv::cvtColor(pixels, bgra, cv::COLOR_YUV2BGRA_YUYV); break;
    }
    return bgra;
}

// Passing bytesPerRow as the step keeps padded rows readable. The matrix borrows the locked
// memory, so it is valid only while this lock lives.
cv::Mat PixelBufferReadLock::mat() const {
    if (base_ == nullptr) return {};
    // OpenCV wants a non-const pointer; the matrix is only ever read.
    return cv::Mat(buffer_.height(), buffer_.width(), matTypeOf(buffer_.pixelFormat()),
                   const_cast<std::uint8_t*>(base_), buffer_.bytesPerRow());
}

// An empty matrix is accepted with any format; its lock then yields nullptr.
MatPixelBuffer::MatPixelBuffer(cv::Mat pixels, PixelFormat format) : pixels_(std::move(pixels)), format_(format) {
    if (pixels_.empty()) return;
    if (pixels_.type() != matTypeOf(format_)) throw std::invalid_argument("pixel matrix type does not match its format");
    // An odd width would leave the last pixel without its U and V bytes.
    if (format_ == PixelFormat::yuyv422 && pixels_.cols % 2 != 0)
        throw std::invalid_argument("a YUYV buffer needs an even width");
}

}  // namespace orvanta
