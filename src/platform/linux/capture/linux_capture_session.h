// The capture session of the Linux backend: one source device, one video output, one reader thread.
//
// Configuration picks the device's mode for the preset at commit. startRunning
// opens a reader and starts a thread that pulls frames, drops those that come
// sooner than the device's minimum frame duration (by their timestamps),
// converts the rest to BGRA and hands each to the output's delegate on the
// output's queue. A real-time source's frame is dropped while the delegate is
// still busy with the previous one (when the output discards late frames); a
// file read as fast as possible waits for the delegate instead. stopRunning
// stops the thread and releases the reader; samples already queued but not
// yet delivered are dropped. A source that fails while running (a damaged
// clip, a camera that goes away) is reported on standard error and delivers
// nothing more, as at the end of the source, until the next start.
// sourceHasEnded tells when a running's source has run out (a replayed clip
// played to its end), whatever frames were dropped on the way.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/capture/capture_session.h"
#include "platform/linux/capture/source_device.h"

namespace orvanta {

// The input of a Linux capture session: an opened source device.
class LinuxCaptureInput final : public CaptureInput {
public:
    explicit LinuxCaptureInput(std::shared_ptr<SourceDevice> device) : device_(std::move(device)) {}
    std::shared_ptr<CaptureDevice> device() const override { return device_; }
    const std::shared_ptr<SourceDevice>& sourceDevice() const { return device_; }

private:
    std::shared_ptr<SourceDevice> device_;
};

// A frame ready for the delegate: the pixels as BGRA.
cv::Mat bgraPixelsOf(const SourceFrame& frame);

class LinuxCaptureSession final : public CaptureSession {
public:
    LinuxCaptureSession() = default;
    ~LinuxCaptureSession() override;
    LinuxCaptureSession(const LinuxCaptureSession&) = delete;
    LinuxCaptureSession& operator=(const LinuxCaptureSession&) = delete;

    void beginConfiguration() override;
    void commitConfiguration() override;
    bool canSetSessionPreset(CaptureSessionPreset preset) const override;
    void setSessionPreset(CaptureSessionPreset preset) override;
    std::string sessionPresetName() const override;
    bool canAddInput(const std::shared_ptr<CaptureInput>& input) const override;
    void addInput(std::shared_ptr<CaptureInput> input) override;
    bool canAddOutput(const std::shared_ptr<CaptureVideoOutput>& output) const override;
    void addOutput(std::shared_ptr<CaptureVideoOutput> output) override;
    bool isRunning() const override;

    // True once the source of this running has ended (the end of a clip, or a
    // source that failed) and every frame read from it has gone through the
    // output's queue, delivered or dropped as late. False while it may still
    // deliver, and while nothing runs. Any thread.
    bool sourceHasEnded() const;

private:
    struct Run;

    void doStartRunning() override;
    void doStopRunning() override;

    // The reader thread's body: deliverFrames, with whatever it throws reported.
    static void readFrames(std::shared_ptr<Run> run, std::shared_ptr<CaptureSampleDelegate> delegate, SerialQueue* queue,
                           bool discardsLate, std::optional<FrameDuration> minFrameDuration);
    static void deliverFrames(std::shared_ptr<Run> run, std::shared_ptr<CaptureSampleDelegate> delegate,
                              SerialQueue* queue, bool discardsLate, std::optional<FrameDuration> minFrameDuration);
    void applyPresetLocked();
    void stopLocked();

    mutable std::mutex mutex_;
    bool configuring_ = false;
    CaptureSessionPreset preset_ = CaptureSessionPreset::high;
    std::shared_ptr<LinuxCaptureInput> input_;
    std::shared_ptr<CaptureVideoOutput> output_;
    bool running_ = false;
    std::shared_ptr<Run> run_;
    std::thread reader_;
};

}  // namespace orvanta
