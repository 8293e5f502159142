// LinuxCaptureSession: mode selection at commit, and the reader thread that feeds the output's queue.
#include "platform/linux/capture/linux_capture_session.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>

#include "platform/capture/capture_system.h"
#include "platform/linux/capture/frame_rate_limiter.h"

namespace orvanta {

// What the reader thread and the queued deliveries of one running share.
struct LinuxCaptureSession::Run {
    std::shared_ptr<FrameReader> reader;
    std::mutex mutex;
    std::condition_variable idle;
    bool stopped = false;
    bool delivering = false;
    bool ended = false;  // the source ran out, and the output's queue has dealt with all it read

    void stop() {
        {
            std::lock_guard lock(mutex);
            stopped = true;
        }
        idle.notify_all();
        reader->interrupt();
    }
    bool isStopped() {
        std::lock_guard lock(mutex);
        return stopped;
    }
    // Claims the delegate for one sample. A late sample is dropped (false) when
    // `dropWhenBusy`, else this waits for the delegate; false once stopped.
    bool beginDelivery(bool dropWhenBusy) {
        std::unique_lock lock(mutex);
        if (delivering && dropWhenBusy) return false;
        idle.wait(lock, [this] { return !delivering || stopped; });
        if (stopped) return false;
        delivering = true;
        return true;
    }
    void endDelivery() {
        {
            std::lock_guard lock(mutex);
            delivering = false;
        }
        idle.notify_all();
    }
    void markEnded() {
        std::lock_guard lock(mutex);
        ended = true;
    }
    bool hasEnded() {
        std::lock_guard lock(mutex);
        return ended;
    }
};

cv::Mat bgraPixelsOf(const SourceFrame& frame) { return toBgra(frame.pixels, frame.format); }

LinuxCaptureSession::~LinuxCaptureSession() {
    std::lock_guard lock(mutex_);
    stopLocked();
}

void LinuxCaptureSession::beginConfiguration() {
    std::lock_guard lock(mutex_);
    configuring_ = true;
}

void LinuxCaptureSession::commitConfiguration() {
    std::lock_guard lock(mutex_);
    configuring_ = false;
    applyPresetLocked();
}

bool LinuxCaptureSession::canSetSessionPreset(CaptureSessionPreset preset) const {
    if (preset == CaptureSessionPreset::high) return true;
    std::lock_guard lock(mutex_);
    return input_ && chooseCaptureMode(input_->sourceDevice()->modes(), preset).has_value();
}

void LinuxCaptureSession::setSessionPreset(CaptureSessionPreset preset) {
    std::lock_guard lock(mutex_);
    preset_ = preset;
    if (!configuring_) applyPresetLocked();
}

std::string LinuxCaptureSession::sessionPresetName() const {
    std::lock_guard lock(mutex_);
    return presetName(preset_);
}

bool LinuxCaptureSession::canAddInput(const std::shared_ptr<CaptureInput>& input) const {
    std::lock_guard lock(mutex_);
    return !input_ && std::dynamic_pointer_cast<LinuxCaptureInput>(input) != nullptr;
}

void LinuxCaptureSession::addInput(std::shared_ptr<CaptureInput> input) {
    auto linuxInput = std::dynamic_pointer_cast<LinuxCaptureInput>(input);
    std::lock_guard lock(mutex_);
    if (input_ || !linuxInput) return;
    input_ = std::move(linuxInput);
    if (!configuring_) applyPresetLocked();
}

bool LinuxCaptureSession::canAddOutput(const std::shared_ptr<CaptureVideoOutput>& output) const {
    std::lock_guard lock(mutex_);
    return !output_ && output != nullptr;
}

void LinuxCaptureSession::addOutput(std::shared_ptr<CaptureVideoOutput> output) {
    std::lock_guard lock(mutex_);
    if (!output_) output_ = std::move(output);
}

void LinuxCaptureSession::applyPresetLocked() {
    if (!input_) return;
    SourceDevice& device = *input_->sourceDevice();
    if (auto mode = chooseCaptureMode(device.modes(), preset_)) device.selectMode(*mode);
}

void LinuxCaptureSession::doStartRunning() {
    std::lock_guard lock(mutex_);
    if (running_) return;
    running_ = true;
    // A session without a camera or a receiver runs, and delivers nothing.
    if (!input_ || !output_ || !output_->sampleBufferDelegate() || output_->sampleBufferCallbackQueue() == nullptr)
        return;
    auto run = std::make_shared<Run>();
    try {
        run->reader = input_->sourceDevice()->openReader();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvanta: camera did not start: %s\n", error.what());
        return;
    }
    run_ = run;
    reader_ = std::thread(readFrames, run, output_->sampleBufferDelegate(), output_->sampleBufferCallbackQueue(),
                          output_->alwaysDiscardsLateVideoFrames(), input_->sourceDevice()->minFrameDuration());
}

void LinuxCaptureSession::doStopRunning() {
    std::lock_guard lock(mutex_);
    stopLocked();
}

void LinuxCaptureSession::stopLocked() {
    running_ = false;
    if (run_) run_->stop();
    if (reader_.joinable()) reader_.join();
    run_.reset();  // the reader is released with the last queued delivery
}

bool LinuxCaptureSession::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

bool LinuxCaptureSession::sourceHasEnded() const {
    std::lock_guard lock(mutex_);
    return run_ && run_->hasEnded();
}

void LinuxCaptureSession::readFrames(std::shared_ptr<Run> run, std::shared_ptr<CaptureSampleDelegate> delegate,
                SerialQueue* queue, bool discardsLate, std::optional<FrameDuration> minFrameDuration) {
    // A source that fails ends the running as the end of the source does: the
    // failure is reported and nothing more is delivered. Nothing escapes the thread.
    try {
        deliverFrames(run, std::move(delegate), queue, discardsLate, minFrameDuration);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvanta: camera stopped: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "orvanta: camera stopped: unknown exception\n");
    }
    // Behind every sample of this running on the queue: once this has run,
    // the delegate has had (or been spared) all of them.
    if (!run->isStopped()) queue->async([run] { run->markEnded(); });
}

void LinuxCaptureSession::deliverFrames(std::shared_ptr<Run> run, std::shared_ptr<CaptureSampleDelegate> delegate,
                SerialQueue* queue, bool discardsLate, std::optional<FrameDuration> minFrameDuration) {
    std::optional<FrameRateLimiter> limiter;
    if (minFrameDuration && minFrameDuration->seconds() > 0)
        limiter.emplace(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(minFrameDuration->seconds())));
    FrameReader& reader = *run->reader;
    const bool dropWhenBusy = discardsLate && reader.isRealTime();

    while (!run->isStopped()) {
        std::optional<SourceFrame> frame = reader.read();
        if (!frame) break;  // end of the source, or stopped
        if (limiter && !limiter->accept(frame->timestamp)) continue;
        if (discardsLate && !run->beginDelivery(dropWhenBusy)) continue;

        cv::Mat bgra = bgraPixelsOf(*frame);
        CaptureSample sample;
        if (!bgra.empty()) sample.imageBuffer = std::make_shared<MatPixelBuffer>(std::move(bgra), PixelFormat::bgra32);
        sample.presentationTime = frame->timestamp;
        queue->async([run, delegate, sample = std::move(sample), discardsLate] {
            struct EndDelivery {
                Run& run;
                bool active;
                ~EndDelivery() {
                    if (active) run.endDelivery();
                }
            } end{*run, discardsLate};
            if (run->isStopped()) return;  // queued before a stop that has run since
            try {
                delegate->captureOutput(sample);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "orvanta: camera sample not delivered: %s\n", error.what());
            }
        });
    }
}

}  // namespace orvanta
