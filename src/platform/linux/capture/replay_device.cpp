// ReplayDevice: reading a clip or an image sequence through cv::VideoCapture.
#include "platform/linux/capture/replay_device.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include <opencv2/videoio.hpp>

#include "platform/capture/capture_system.h"

namespace orvanta {

namespace {

PixelFormat formatOfDecoded(const cv::Mat& pixels) {
    switch (pixels.channels()) {
    case 1: return PixelFormat::gray8;
    case 4: return PixelFormat::bgra32;
    default: return PixelFormat::bgr24;
    }
}

// A printf-style pattern names an image sequence, which has no frame rate of its own.
bool isImageSequence(const ReplaySource& source) { return source.path.string().find('%') != std::string::npos; }

// Only the two backends made for files. Letting OpenCV try every backend would
// probe USB cameras on each open, and would hand a clip that FFmpeg refuses to
// OpenCV's own AVI reader, which throws on a damaged chunk.
cv::VideoCapture openSource(const ReplaySource& source) {
    if (isImageSequence(source)) return cv::VideoCapture(source.path.string(), cv::CAP_IMAGES);
    std::error_code error;
    if (!std::filesystem::is_regular_file(source.path, error)) return {};
    return cv::VideoCapture(source.path.string(), cv::CAP_FFMPEG);
}

CaptureError unreadable(const ReplaySource& source, const cv::Exception& error) {
    return CaptureError("cannot read replay source " + source.path.string() + ": " + error.what());
}

double frameRateOf(cv::VideoCapture& capture, const ReplaySource& source) {
    if (isImageSequence(source)) return source.fallbackFrameRate;
    const double rate = capture.get(cv::CAP_PROP_FPS);
    return (std::isfinite(rate) && rate > 0) ? rate : source.fallbackFrameRate;
}

class ReplayReader final : public FrameReader {
public:
    ReplayReader(ReplaySource source, cv::VideoCapture capture, double frameRate)
        : source_(std::move(source)), capture_(std::move(capture)), frameRate_(frameRate),
          startedAt_(std::chrono::steady_clock::now()) {}

    std::optional<SourceFrame> read() override {
        const Duration timestamp = std::chrono::duration_cast<Duration>(
            std::chrono::duration<double>(static_cast<double>(index_) / frameRate_));
        {
            std::unique_lock lock(mutex_);
            if (source_.pacing == ReplayPacing::clipTime)
                wake_.wait_until(lock, startedAt_ + timestamp, [this] { return interrupted_; });
            if (interrupted_) return std::nullopt;
        }
        SourceFrame frame;
        try {
            if (!capture_.read(frame.pixels) || frame.pixels.empty()) return std::nullopt;
        } catch (const cv::Exception& error) {
            throw unreadable(source_, error);  // a damaged frame in the clip
        }
        frame.format = formatOfDecoded(frame.pixels);
        frame.timestamp = timestamp;
        ++index_;
        return frame;
    }

    void interrupt() override {
        {
            std::lock_guard lock(mutex_);
            interrupted_ = true;
        }
        wake_.notify_all();
    }

    bool isRealTime() const override { return source_.pacing == ReplayPacing::clipTime; }

private:
    ReplaySource source_;
    cv::VideoCapture capture_;
    double frameRate_;
    std::chrono::steady_clock::time_point startedAt_;
    long long index_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool interrupted_ = false;
};

}  // namespace

void ReplayDevice::open() {
    cv::Mat first;
    double frameRate = 0;
    try {
        cv::VideoCapture capture = openSource(source_);
        if (!capture.isOpened() || !capture.read(first) || first.empty())
            throw CaptureError("cannot read replay source " + source_.path.string());
        frameRate = frameRateOf(capture, source_);
    } catch (const cv::Exception& error) {
        throw unreadable(source_, error);
    }
    frameRate_ = frameRate;
    // A clip can be slowed down to any rate by dropping frames, never sped up.
    CaptureMode mode{first.cols, first.rows, fourcc('B', 'G', 'R', '3'), {{std::min(1.0, frameRate_), frameRate_}}};
    setModes({mode}, mode);
}

std::unique_ptr<FrameReader> ReplayDevice::openReader() {
    try {
        cv::VideoCapture capture = openSource(source_);
        if (!capture.isOpened()) throw CaptureError("cannot read replay source " + source_.path.string());
        const double rate = frameRate_ > 0 ? frameRate_ : frameRateOf(capture, source_);
        return std::make_unique<ReplayReader>(source_, std::move(capture), rate);
    } catch (const cv::Exception& error) {
        throw unreadable(source_, error);
    }
}

}  // namespace orvanta
