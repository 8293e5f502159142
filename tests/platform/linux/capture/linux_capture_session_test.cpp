// The Linux capture session's reader thread, on a source fed frame by frame:
// late frames of a real-time source are dropped while the delegate is busy, a
// file waits for the delegate, the minimum frame duration drops frames by
// their timestamps, samples queued before a stop never reach the delegate,
// a source that throws (a damaged clip) ends the running with a report, and
// the end of the source is told once every frame read has gone through the
// queue, however many were dropped.
#include "platform/linux/capture/linux_capture_session.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <opencv2/videoio.hpp>

#include "platform/capture/capture_system.h"
#include "platform/linux/capture/damaged_clip.h"
#include "support/temporary_directory.h"

namespace orvanta {
namespace {

using std::chrono::milliseconds;

// Frames handed to the reader one at a time by the test; an empty entry ends
// the source, a failure entry makes the read throw.
struct FrameFeed {
    struct Entry {
        std::optional<Duration> timestamp;
        std::function<void()> failure;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Entry> frames;
    bool interrupted = false;
    int consumed = 0;
    int readersOpened = 0;

    void push(std::optional<Duration> timestamp, std::function<void()> failure = {}) {
        {
            std::lock_guard lock(mutex);
            frames.push_back({timestamp, std::move(failure)});
        }
        changed.notify_all();
    }
    void end() { push(std::nullopt); }
    // The next read runs `failure`, which throws.
    void fail(std::function<void()> failure) { push(std::nullopt, std::move(failure)); }
    // Waits until the reader has taken `count` entries, so it has dealt with all but the last.
    bool waitConsumed(int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return consumed >= count; });
    }
};

class FedReader final : public FrameReader {
public:
    FedReader(FrameFeed& feed, bool realTime) : feed_(feed), realTime_(realTime) {}
    std::optional<SourceFrame> read() override {
        std::unique_lock lock(feed_.mutex);
        feed_.changed.wait(lock, [&] { return feed_.interrupted || !feed_.frames.empty(); });
        if (feed_.interrupted) return std::nullopt;
        const FrameFeed::Entry entry = feed_.frames.front();
        feed_.frames.pop_front();
        ++feed_.consumed;
        feed_.changed.notify_all();
        if (entry.failure) entry.failure();
        const std::optional<Duration> timestamp = entry.timestamp;
        if (!timestamp) return std::nullopt;
        return SourceFrame{cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(50)), PixelFormat::bgr24, *timestamp};
    }
    void interrupt() override {
        {
            std::lock_guard lock(feed_.mutex);
            feed_.interrupted = true;
        }
        feed_.changed.notify_all();
    }
    bool isRealTime() const override { return realTime_; }

private:
    FrameFeed& feed_;
    bool realTime_;
};

class FedDevice final : public SourceDevice {
public:
    FedDevice(FrameFeed& feed, bool realTime) : feed_(feed), realTime_(realTime) {}
    std::string uniqueId() const override { return "fed"; }
    void open() override {
        const CaptureMode mode{4, 4, fourcc('B', 'G', 'R', '3'), {{1, 30}}};
        setModes({mode}, mode);
    }
    std::unique_ptr<FrameReader> openReader() override {
        {
            std::lock_guard lock(feed_.mutex);
            ++feed_.readersOpened;
            feed_.interrupted = false;
        }
        return std::make_unique<FedReader>(feed_, realTime_);
    }

private:
    FrameFeed& feed_;
    bool realTime_;
};

// Records the samples it gets; can hold the first one until released.
class RecordingDelegate final : public CaptureSampleDelegate {
public:
    void captureOutput(const CaptureSample& sample) override {
        std::unique_lock lock(mutex_);
        received_.push_back(sample.presentationTime);
        EXPECT_EQ(sample.imageBuffer->pixelFormat(), PixelFormat::bgra32);
        entered_.notify_all();
        released_.wait(lock, [&] { return !holdFirst_ || received_.size() > 1 || release_; });
    }
    void holdFirst() { holdFirst_ = true; }
    bool waitReceived(std::size_t count) {
        std::unique_lock lock(mutex_);
        return entered_.wait_for(lock, std::chrono::seconds(10), [&] { return received_.size() >= count; });
    }
    bool waitEntered() {
        std::unique_lock lock(mutex_);
        return entered_.wait_for(lock, std::chrono::seconds(10), [&] { return !received_.empty(); });
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
    }
    std::vector<Duration> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    std::mutex mutex_;
    std::condition_variable entered_;
    std::condition_variable released_;
    std::vector<Duration> received_;
    bool holdFirst_ = false;
    bool release_ = false;
};

class LinuxCaptureSessionRunTest : public ::testing::Test {
protected:
    void configure(bool realTime, bool discardsLate) {
        configure(std::make_shared<FedDevice>(feed, realTime), discardsLate);
    }
    void configure(std::shared_ptr<SourceDevice> source, bool discardsLate) {
        device = std::move(source);
        device->open();
        auto output = std::make_shared<CaptureVideoOutput>();
        output->setAlwaysDiscardsLateVideoFrames(discardsLate);
        output->setSampleBufferDelegate(delegate, &queue);
        session.beginConfiguration();
        session.addInput(std::make_shared<LinuxCaptureInput>(device));
        session.addOutput(output);
        session.commitConfiguration();
    }
    void startOnQueue() {
        queue.sync([this] { session.startRunning(); });
    }
    void stopOnQueue() {
        queue.sync([this] { session.stopRunning(); });
    }
    // Waits (bounded) for the session to tell the end of its source.
    bool waitSourceEnded() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!session.sourceHasEnded()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(milliseconds(1));
        }
        return true;
    }

    SerialQueue queue{"org.orvanta.Orvanta.camera.session.test"};
    FrameFeed feed;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<SourceDevice> device;
    LinuxCaptureSession session;  // last: stopped before the rest goes
};

TEST_F(LinuxCaptureSessionRunTest, RealTimeFramesThatComeWhileTheDelegateIsBusyAreDropped) {
    configure(true, true);
    delegate->holdFirst();
    startOnQueue();
    feed.push(milliseconds(0));
    ASSERT_TRUE(delegate->waitEntered());
    for (int i = 1; i <= 3; ++i) feed.push(milliseconds(100 * i));
    feed.end();
    ASSERT_TRUE(feed.waitConsumed(5));  // the reader saw every frame while the delegate was busy
    delegate->release();
    queue.sync([] {});
    EXPECT_EQ(delegate->received(), std::vector<Duration>{milliseconds(0)});
    stopOnQueue();
}

TEST_F(LinuxCaptureSessionRunTest, TheEndOfTheSourceIsToldOnceEveryFrameHasGoneThroughTheQueue) {
    configure(true, true);
    EXPECT_FALSE(session.sourceHasEnded()) << "nothing runs";
    delegate->holdFirst();
    startOnQueue();
    feed.push(milliseconds(0));
    ASSERT_TRUE(delegate->waitEntered());
    for (int i = 1; i <= 3; ++i) feed.push(milliseconds(100 * i));  // dropped: the delegate is busy
    feed.end();
    ASSERT_TRUE(feed.waitConsumed(5));
    EXPECT_FALSE(session.sourceHasEnded()) << "the first frame is still with the delegate";
    delegate->release();
    EXPECT_TRUE(waitSourceEnded());
    EXPECT_EQ(delegate->received().size(), 1u);

    // A new start plays the source again: not ended until it runs out anew.
    stopOnQueue();
    EXPECT_FALSE(session.sourceHasEnded()) << "stopped";
    startOnQueue();
    feed.push(milliseconds(0));
    ASSERT_TRUE(delegate->waitReceived(2));
    queue.sync([] {});
    EXPECT_FALSE(session.sourceHasEnded());
    feed.end();
    EXPECT_TRUE(waitSourceEnded());
    EXPECT_EQ(delegate->received().size(), 2u);
    stopOnQueue();
}

TEST_F(LinuxCaptureSessionRunTest, AFileReadAsFastAsPossibleWaitsForTheDelegate) {
    configure(false, true);
    delegate->holdFirst();
    startOnQueue();
    for (int i = 0; i < 4; ++i) feed.push(milliseconds(100 * i));
    feed.end();
    ASSERT_TRUE(delegate->waitEntered());
    delegate->release();
    ASSERT_TRUE(feed.waitConsumed(5));
    queue.sync([] {});
    EXPECT_EQ(delegate->received(),
              (std::vector<Duration>{milliseconds(0), milliseconds(100), milliseconds(200), milliseconds(300)}));
    stopOnQueue();
}

TEST_F(LinuxCaptureSessionRunTest, TheMinimumFrameDurationDropsFramesThatComeTooSoon) {
    configure(false, true);
    {
        CaptureDeviceConfigurationLock lock(*device);
        ASSERT_TRUE(lock.isLocked());
        device->setActiveVideoMinFrameDuration({1, 15});
    }
    startOnQueue();
    for (int i = 0; i < 10; ++i) feed.push(std::chrono::nanoseconds(33'333'333LL * i));  // 30 a second
    feed.end();
    ASSERT_TRUE(feed.waitConsumed(11));
    queue.sync([] {});
    const auto received = delegate->received();
    ASSERT_EQ(received.size(), 5u);
    for (std::size_t k = 0; k < received.size(); ++k) EXPECT_EQ(received[k], std::chrono::nanoseconds(66'666'666LL * k));
    stopOnQueue();
}

TEST_F(LinuxCaptureSessionRunTest, SamplesQueuedBeforeAStopRunNeverReachTheDelegate) {
    configure(true, false);
    startOnQueue();

    // Hold the queue, queue the stop behind it, then let the reader queue samples behind the stop.
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool open = false;
    queue.async([&] {
        std::unique_lock lock(gateMutex);
        gateChanged.wait(lock, [&] { return open; });
    });
    queue.async([this] { session.stopRunning(); });
    for (int i = 0; i < 4; ++i) feed.push(milliseconds(100 * i));
    ASSERT_TRUE(feed.waitConsumed(4));  // the first three are queued by now
    {
        std::lock_guard lock(gateMutex);
        open = true;
    }
    gateChanged.notify_all();
    queue.sync([] {});
    EXPECT_TRUE(delegate->received().empty());
    EXPECT_FALSE(session.isRunning());

    // A new start opens a new reader and delivers again.
    startOnQueue();
    feed.push(milliseconds(0));
    feed.end();
    ASSERT_TRUE(feed.waitConsumed(6));
    queue.sync([] {});
    EXPECT_EQ(delegate->received(), std::vector<Duration>{milliseconds(0)});
    EXPECT_EQ(feed.readersOpened, 2);
    stopOnQueue();
}

TEST_F(LinuxCaptureSessionRunTest, APresetTheSourceCannotServeIsNotOffered) {
    configure(true, true);
    EXPECT_FALSE(session.canSetSessionPreset(CaptureSessionPreset::hd1280x720));
    EXPECT_TRUE(session.canSetSessionPreset(CaptureSessionPreset::high));
    EXPECT_EQ(device->activeFormat().width, 4);
}

// What a source may throw from a read, and what the report on standard error then says.
struct SourceFailure {
    const char* name;
    std::function<void()> raise;
    const char* reported;
};
void PrintTo(const SourceFailure& failure, std::ostream* out) { *out << failure.name; }

class SourceFailureTest : public LinuxCaptureSessionRunTest, public ::testing::WithParamInterface<SourceFailure> {};

TEST_P(SourceFailureTest, EndsTheRunningWithAReportAndTheNextStartReadsAgain) {
    configure(false, true);
    ::testing::internal::CaptureStderr();
    startOnQueue();
    feed.push(milliseconds(0));
    feed.push(milliseconds(100));
    feed.fail(GetParam().raise);
    feed.push(milliseconds(200));  // after the failure: left for the next reader
    ASSERT_TRUE(feed.waitConsumed(3));
    stopOnQueue();  // joins the reader thread
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(delegate->received(), (std::vector<Duration>{milliseconds(0), milliseconds(100)}));
    EXPECT_EQ(feed.consumed, 3);
    EXPECT_NE(report.find("orvanta: camera stopped: "), std::string::npos) << report;
    EXPECT_NE(report.find(GetParam().reported), std::string::npos) << report;

    startOnQueue();
    feed.end();
    ASSERT_TRUE(feed.waitConsumed(5));
    queue.sync([] {});
    EXPECT_EQ(delegate->received(), (std::vector<Duration>{milliseconds(0), milliseconds(100), milliseconds(200)}));
    stopOnQueue();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SourceFailureTest,
    ::testing::Values(
        SourceFailure{"openCvAssertion", [] { CV_Error(cv::Error::StsAssert, "chunk.m_size <= 67108864"); },
                      "chunk.m_size <= 67108864"},
        SourceFailure{"captureError", [] { throw CaptureError("camera went away"); }, "camera went away"},
        SourceFailure{"notAStandardException", [] { throw 7; }, "unknown exception"}),
    [](const auto& info) { return std::string(info.param.name); });

// A clip read by OpenCV's own AVI reader, which is where OpenCV ends up when
// FFmpeg refuses a file. The reader lets everything through and says when it threw.
class AviClipDevice final : public SourceDevice {
public:
    explicit AviClipDevice(std::filesystem::path path) : path_(std::move(path)) {}
    std::string uniqueId() const override { return path_.string(); }
    void open() override {
        const CaptureMode mode{320, 240, fourcc('B', 'G', 'R', '3'), {{1, 30}}};
        setModes({mode}, mode);
    }
    std::unique_ptr<FrameReader> openReader() override {
        return std::make_unique<Reader>(*this, cv::VideoCapture(path_.string(), cv::CAP_OPENCV_MJPEG));
    }
    bool waitThrown() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return thrown_; });
    }

private:
    class Reader final : public FrameReader {
    public:
        Reader(AviClipDevice& device, cv::VideoCapture capture) : device_(device), capture_(std::move(capture)) {}
        std::optional<SourceFrame> read() override {
            SourceFrame frame{cv::Mat(), PixelFormat::bgr24, milliseconds(100 * index_++)};
            try {
                if (!capture_.read(frame.pixels) || frame.pixels.empty()) return std::nullopt;
            } catch (...) {
                device_.markThrown();
                throw;
            }
            return frame;
        }
        void interrupt() override {}
        bool isRealTime() const override { return false; }

    private:
        AviClipDevice& device_;
        cv::VideoCapture capture_;
        int index_ = 0;
    };

    void markThrown() {
        {
            std::lock_guard lock(mutex_);
            thrown_ = true;
        }
        changed_.notify_all();
    }

    std::filesystem::path path_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool thrown_ = false;
};

TEST_F(LinuxCaptureSessionRunTest, ADamagedClipThatThrowsInTheReaderThreadIsReportedAndTheProcessGoesOn) {
    orvanta::testing::TemporaryDirectory directory;
    const std::filesystem::path clip = directory.path() / "damaged.avi";
    ASSERT_NO_FATAL_FAILURE(orvanta::testing::writeDamagedClip(clip));
    {
        // The fixture does what a damaged clip did: OpenCV throws from the read.
        cv::VideoCapture reader(clip.string(), cv::CAP_OPENCV_MJPEG);
        ASSERT_TRUE(reader.isOpened());
        cv::Mat frame;
        for (int i = 0; i < orvanta::testing::framesBeforeDamage; ++i) ASSERT_TRUE(reader.read(frame));
        EXPECT_THROW(reader.read(frame), cv::Exception);
    }

    auto clipDevice = std::make_shared<AviClipDevice>(clip);
    configure(clipDevice, true);
    ::testing::internal::CaptureStderr();
    startOnQueue();
    ASSERT_TRUE(clipDevice->waitThrown());
    stopOnQueue();
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(delegate->received().size(), static_cast<std::size_t>(orvanta::testing::framesBeforeDamage));
    EXPECT_NE(report.find("orvanta: camera stopped: "), std::string::npos) << report;
    EXPECT_NE(report.find("chunk.m_size"), std::string::npos) << report;
}

}  // namespace
}  // namespace orvanta
