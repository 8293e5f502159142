// FramePublisher: downscale, numbering and the hand-off to the user-interface thread.
#include "camera/frame_publisher.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "runtime/executor.h"

namespace orvanta {

// Runs on the session queue. The frame keeps the sample's buffer itself, so cropNative can later
// cut full-resolution pixels from it.
void CameraManager::FramePublisher::captureOutput(const CaptureSample& sample) {
    if (!sample.imageBuffer) return;
    std::optional<Image> image = makeImage(*sample.imageBuffer);
    if (!image) return;  // a dropped sample takes no number

    // The counter is incremented before use, so the first frame is lastFrameId + 1, which is 1 by
    // default.
    nextFrameID_ += 1;  // unsigned: wraps to 0 after the largest value
    CameraFrame frame(nextFrameID_, std::move(*image), sample.imageBuffer, mainExecutor().now());
    // The owner is captured as a weak pointer, so a pending delivery does not keep the manager
    // alive.
    mainExecutor().post([owner = owner_, frame = std::move(frame)]() mutable { deliver(owner, std::move(frame)); });
}

std::optional<Image> CameraManager::FramePublisher::makeImage(const PixelBuffer& buffer) const {
    PixelBufferReadLock lock(buffer);
    if (lock.baseAddress() == nullptr) return std::nullopt;
    const int width = buffer.width();
    const int height = buffer.height();
    if (width <= 0 || height <= 0) return std::nullopt;

    if (buffer.pixelFormat() == PixelFormat::bgra32) {
        const int longest = std::max(width, height);
        // clone gives the image its own pixels, apart from the buffer whose lock ends on return.
        if (longest <= static_cast<int>(maxLongEdge_)) return Image::fromMat(lock.mat().clone());
        const double scale = maxLongEdge_ / longest;
        const int targetWidth = static_cast<int>(width * scale);
        // Sizes truncate: 1280×720 gives scale 0.5 and 640×360, and 1000×333 gives scale 0.64 and
        // 640×213.
        const int targetHeight = static_cast<int>(height * scale);
        // A very thin buffer truncates to zero, for example 2000×2 becomes 640×0, and is dropped.
        if (targetWidth <= 0 || targetHeight <= 0) return std::nullopt;
        cv::Mat scaled(targetHeight, targetWidth, CV_8UC4, cv::Scalar::all(0));
        cv::resize(lock.mat(), scaled, scaled.size(), 0, 0, cv::INTER_AREA);
        return Image::fromMat(std::move(scaled));
    }

    // Any other layout: convert to BGRA, then scale the whole extent.
    cv::Mat bgra = toBgra(lock.mat(), buffer.pixelFormat());
    if (bgra.empty()) return std::nullopt;
    const double longest = std::max<double>(bgra.cols, bgra.rows);
    if (longest <= maxLongEdge_) return Image::fromMat(std::move(bgra));
    const double scale = maxLongEdge_ / longest;
    // The scaled extent, grown to whole pixels (tolerating rounding noise).
    const int targetWidth = static_cast<int>(std::ceil(bgra.cols * scale - 1e-9));
    const int targetHeight = static_cast<int>(std::ceil(bgra.rows * scale - 1e-9));
    if (targetWidth <= 0 || targetHeight <= 0) return std::nullopt;
    cv::Mat scaled;
    cv::resize(bgra, scaled, cv::Size(targetWidth, targetHeight), 0, 0, cv::INTER_AREA);
    return Image::fromMat(std::move(scaled));
}

void CameraManager::FramePublisher::deliver(const std::weak_ptr<CameraManager>& owner, CameraFrame frame) {
    ORVANTA_ASSERT_MAIN_THREAD();
    // A frame arriving after the manager is gone is dropped.
    if (auto manager = owner.lock()) manager->currentFrame_.setNotifyingAlways(std::move(frame));
}

}  // namespace orvanta
