// A frame's pixels exactly as the capture backend produced them.
//
// Camera samples carry their full-size pixels in a PixelBuffer, which travels
// by shared reference and is never copied: the camera's frame holds it so that
// a face crop can be cut at full resolution long after the frame was taken.
// Reading the pixels takes a read-only lock, held with PixelBufferReadLock:
//
//   PixelBufferReadLock lock(*buffer);
//   if (lock.baseAddress() == nullptr) return std::nullopt;  // nothing to read
//   const std::uint8_t* row = lock.baseAddress() + y * buffer->bytesPerRow();
//
// MatPixelBuffer is the ordinary implementation over an OpenCV matrix, used by
// the capture backends and by tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include <opencv2/core.hpp>

namespace orvanta {

// The pixel layouts a capture backend may deliver.
enum class PixelFormat {
    bgra32,   // B, G, R, A bytes, alpha premultiplied (the camera's requested output)
    bgr24,    // B, G, R bytes
    rgb24,    // R, G, B bytes
    gray8,    // one luma byte
    yuyv422,  // Y0, U, Y1, V for each pair of pixels
};

// Bytes per pixel of `format` (2 for yuyv422, which packs a pair into 4 bytes).
int bytesPerPixel(PixelFormat format);
// The OpenCV matrix type that holds one row of `format` (CV_8UC4, CV_8UC3, CV_8UC1, CV_8UC2).
int matTypeOf(PixelFormat format);
// A new BGRA matrix (CV_8UC4, opaque) with the pixels of `pixels`, laid out as `format`.
cv::Mat toBgra(const cv::Mat& pixels, PixelFormat format);

class PixelBuffer {
public:
    virtual ~PixelBuffer() = default;

    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual std::size_t bytesPerRow() const = 0;
    virtual PixelFormat pixelFormat() const = 0;

    // Locks the pixels for reading and returns their first byte, or nullptr when
    // the buffer has no memory to show; every lock is paired with an unlock.
    virtual const std::uint8_t* lockBaseAddressReadOnly() const = 0;
    virtual void unlockBaseAddressReadOnly() const = 0;
};

// Holds a read-only lock on a pixel buffer for as long as it lives.
class PixelBufferReadLock {
public:
    explicit PixelBufferReadLock(const PixelBuffer& buffer)
        : buffer_(buffer), base_(buffer.lockBaseAddressReadOnly()) {}
    ~PixelBufferReadLock() { buffer_.unlockBaseAddressReadOnly(); }
    PixelBufferReadLock(const PixelBufferReadLock&) = delete;
    PixelBufferReadLock& operator=(const PixelBufferReadLock&) = delete;

    const std::uint8_t* baseAddress() const { return base_; }
    // The locked pixels as a matrix that does not own them (empty without a base address).
    cv::Mat mat() const;

private:
    const PixelBuffer& buffer_;
    const std::uint8_t* base_;
};

// A pixel buffer over an OpenCV matrix, which it keeps alive and never changes.
class MatPixelBuffer final : public PixelBuffer {
public:
    // Throws std::invalid_argument when the matrix type does not match `format`
    // (for yuyv422: CV_8UC2 with an even width).
    MatPixelBuffer(cv::Mat pixels, PixelFormat format);

    int width() const override { return pixels_.cols; }
    int height() const override { return pixels_.rows; }
    std::size_t bytesPerRow() const override { return pixels_.step[0]; }
    PixelFormat pixelFormat() const override { return format_; }
    const std::uint8_t* lockBaseAddressReadOnly() const override { return pixels_.empty() ? nullptr : pixels_.data; }
    void unlockBaseAddressReadOnly() const override {}

private:
    cv::Mat pixels_;
    PixelFormat format_;
};

}  // namespace orvanta
