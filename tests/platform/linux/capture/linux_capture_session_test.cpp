// The Linux capture session's reader thread, on a source fed frame by frame:
// late frames of a real-time source are dropped while the delegate is busy, a
// file waits for the delegate, the minimum frame duration drops frames by
// their timestamps, and samples queued before a stop never reach the delegate.
#include "platform/linux/capture/linux_capture_session.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace orvanta::linux_capture {
namespace {

using std::chrono::milliseconds;

// Frames handed to the reader one at a time by the test; an empty entry ends the source.
struct FrameFeed {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::optional<Duration>> frames;
    bool interrupted = false;
    int consumed = 0;
    int readersOpened = 0;

    void push(std::optional<Duration> timestamp) {
        {
            std::lock_guard lock(mutex);
            frames.push_back(timestamp);
        }
        changed.notify_all();
    }
    void end() { push(std::nullopt); }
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
        const std::optional<Duration> timestamp = feed_.frames.front();
        feed_.frames.pop_front();
        ++feed_.consumed;
        feed_.changed.notify_all();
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
        device = std::make_shared<FedDevice>(feed, realTime);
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

    SerialQueue queue{"org.orvanta.Orvanta.camera.session.test"};
    FrameFeed feed;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<FedDevice> device;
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

}  // namespace
}  // namespace orvanta::linux_capture
