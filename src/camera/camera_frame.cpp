// CameraFrame: the full-resolution crop.
#include "camera/camera_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvanta {

namespace {
// Crops narrower or shorter than this are refused rather than returned.
constexpr int minimumCropSide = 8;
}

std::optional<Image> CameraFrame::cropNative(const PixelRect& rectInImage) const {
    if (!native_ || image_.isEmpty()) return std::nullopt;
    const int nativeWidth = native_->width();
    const int nativeHeight = native_->height();

    // Image pixels to buffer pixels.
    const double sx = static_cast<double>(nativeWidth) / image_.width();
    // The image and the buffer may differ in size: a 1920×1080 buffer behind a 640×360 image gives
    // sx = sy = 3. image_ is known to be non-empty here, so the widths divided by are nonzero.
    const double sy = static_cast<double>(nativeHeight) / image_.height();
    const PixelRect rect = rectInImage.standardized();
    const double left = rect.x * sx;
    const double top = rect.y * sy;
    const double right = left + rect.width * sx;
    const double bottom = top + rect.height * sy;

    // Clip to the buffer, then grow outward to whole pixels.
    const double clippedLeft = std::max(left, 0.0);
    const double clippedTop = std::max(top, 0.0);
    const double clippedRight = std::min(right, static_cast<double>(nativeWidth));
    const double clippedBottom = std::min(bottom, static_cast<double>(nativeHeight));
    // Written as a negated test so that NaN edges, which fail every comparison, also return
    // nothing.
    if (!(clippedRight > clippedLeft && clippedBottom > clippedTop)) return std::nullopt;  // empty (or NaN)
    const int x = static_cast<int>(std::floor(clippedLeft));
    const int y = static_cast<int>(std::floor(clippedTop));
    // For example, clipped edges 10.5 and 40.2 give x = 10 and width 41 − 10 = 31.
    const int cropWidth = static_cast<int>(std::ceil(clippedRight)) - x;
    const int cropHeight = static_cast<int>(std::ceil(clippedBottom)) - y;
    if (cropWidth < minimumCropSide || cropHeight < minimumCropSide) return std::nullopt;

    // The copy below moves 4 bytes per pixel, matching bgra32.
    if (native_->pixelFormat() != PixelFormat::bgra32) return std::nullopt;
    PixelBufferReadLock lock(*native_);
    if (lock.baseAddress() == nullptr) return std::nullopt;

    cv::Mat crop(cropHeight, cropWidth, CV_8UC4);
    const std::size_t rowBytes = 4 * static_cast<std::size_t>(cropWidth);
    for (int i = 0; i < cropHeight; ++i) {
        // Rows are addressed by bytesPerRow rather than width × 4 because buffer rows may carry
        // padding. The lock stays held until every row is copied.
        const std::uint8_t* source = lock.baseAddress() + static_cast<std::size_t>(y + i) * native_->bytesPerRow() +
                                     4 * static_cast<std::size_t>(x);
        std::memcpy(crop.ptr(i), source, rowBytes);
    }
    return Image::fromMat(std::move(crop));
}

}  // namespace orvanta
