// A capture session: one camera input, one video output, started and stopped as a whole.
//
// The session is configured between beginConfiguration and
// commitConfiguration (preset, input, output), then started and stopped any
// number of times. Samples go to the output's delegate on the output's serial
// queue; startRunning and stopRunning block, so the camera manager calls them
// from blocks on that same queue, which keeps start, stop and sample delivery
// in one order:
//
//   session->beginConfiguration();
//   session->addInput(input);
//   if (session->canSetSessionPreset(CaptureSessionPreset::hd1280x720)) ...
//   output->setSampleBufferDelegate(publisher, &sessionQueue);
//   session->addOutput(output);
//   session->commitConfiguration();
//   sessionQueue.async([session] { if (!session->isRunning()) session->startRunning(); });
#pragma once

#include <memory>
#include <string>

#include "platform/capture/capture_device.h"
#include "platform/capture/pixel_buffer.h"
#include "runtime/clock.h"
#include "runtime/serial_queue.h"

namespace orvanta {

// The frame sizes a session can be asked for.
enum class CaptureSessionPreset {
    hd1280x720,
    vga640x480,
    high,  // the best the device offers; every session accepts it
};

// An opened device, ready to be attached to a session (CaptureSystem::openInput).
class CaptureInput {
public:
    virtual ~CaptureInput() = default;
    virtual std::shared_ptr<CaptureDevice> device() const = 0;
};

// One sample from the camera. `imageBuffer` may be empty: such a sample has no picture.
struct CaptureSample {
    std::shared_ptr<const PixelBuffer> imageBuffer;
    Duration presentationTime{0};  // on the source's own clock
};

// Receives the samples of a video output, on the output's queue.
class CaptureSampleDelegate {
public:
    virtual ~CaptureSampleDelegate() = default;
    virtual void captureOutput(const CaptureSample& sample) = 0;
};

// What the output is asked to deliver.
struct VideoOutputSettings {
    PixelFormat pixelFormat = PixelFormat::bgra32;
    int width = 0;   // 0: the device's own size
    int height = 0;

    bool operator==(const VideoOutputSettings&) const = default;
};

// The video stream of a session: its requested settings, its late-frame rule
// and where samples go. Configured before it is added to a session.
class CaptureVideoOutput {
public:
    const VideoOutputSettings& videoSettings() const { return settings_; }
    void setVideoSettings(VideoOutputSettings settings) { settings_ = settings; }

    // True: a sample that arrives while the delegate is still busy is dropped.
    bool alwaysDiscardsLateVideoFrames() const { return discardsLateFrames_; }
    void setAlwaysDiscardsLateVideoFrames(bool discards) { discardsLateFrames_ = discards; }

    // The queue must outlive every running of the session this output is added to.
    void setSampleBufferDelegate(std::shared_ptr<CaptureSampleDelegate> delegate, SerialQueue* queue) {
        delegate_ = std::move(delegate);
        queue_ = queue;
    }
    const std::shared_ptr<CaptureSampleDelegate>& sampleBufferDelegate() const { return delegate_; }
    SerialQueue* sampleBufferCallbackQueue() const { return queue_; }

private:
    VideoOutputSettings settings_;
    bool discardsLateFrames_ = true;
    std::shared_ptr<CaptureSampleDelegate> delegate_;
    SerialQueue* queue_ = nullptr;
};

class CaptureSession {
public:
    virtual ~CaptureSession() = default;

    // Changes made between these two take effect together, at the commit.
    virtual void beginConfiguration() = 0;
    virtual void commitConfiguration() = 0;

    // Whether the session, with the inputs it has now, can deliver `preset`.
    virtual bool canSetSessionPreset(CaptureSessionPreset preset) const = 0;
    virtual void setSessionPreset(CaptureSessionPreset preset) = 0;
    // The backend's name of the preset in force, as it appears in the log.
    virtual std::string sessionPresetName() const = 0;

    virtual bool canAddInput(const std::shared_ptr<CaptureInput>& input) const = 0;
    virtual void addInput(std::shared_ptr<CaptureInput> input) = 0;
    virtual bool canAddOutput(const std::shared_ptr<CaptureVideoOutput>& output) const = 0;
    virtual void addOutput(std::shared_ptr<CaptureVideoOutput> output) = 0;

    // Both block until the camera has started or stopped (blocking calls,
    // runtime/scoped_blocking_call.h, marked here for every backend); never
    // call them on the user-interface thread.
    void startRunning();
    void stopRunning();
    virtual bool isRunning() const = 0;

protected:
    virtual void doStartRunning() = 0;
    virtual void doStopRunning() = 0;
};

}  // namespace orvanta
