// FakeCaptureSystem, its devices and its session.
#include "support/fakes/fake_capture_system.h"

#include <stdexcept>

#include "runtime/scoped_blocking_call.h"

namespace orvanta::testing {

// Every attempt is counted, failed ones included; a second lock while locked fails, and
// lockSucceeds = false makes every attempt fail.
bool FakeCaptureDevice::lockForConfiguration() {
    ++lockAttempts;
    if (!lockSucceeds || locked) return false;
    locked = true;
    return true;
}

void FakeCaptureDevice::unlockForConfiguration() { locked = false; }

void FakeCaptureDevice::setActiveVideoMinFrameDuration(FrameDuration duration) {
    // Throws when code sets the frame duration outside a lock/unlock pair, so such a call cannot
    // pass unnoticed.
    if (!locked) throw std::logic_error("min frame duration set without the configuration lock");
    minFrameDurationsSet.push_back(duration);
}

void FakeCaptureSession::beginConfiguration() { ++beginCount; }
void FakeCaptureSession::commitConfiguration() { ++commitCount; }

bool FakeCaptureSession::canSetSessionPreset(CaptureSessionPreset asked) const {
    // Every query is recorded in order, refused ones too; a preset is accepted only if it is in
    // acceptedPresets.
    presetsAsked.push_back(asked);
    return acceptedPresets.count(asked) > 0;
}

void FakeCaptureSession::setSessionPreset(CaptureSessionPreset value) { preset = value; }

std::string FakeCaptureSession::sessionPresetName() const {
    // "none" until setSessionPreset has been called.
    if (!preset) return "none";
    switch (*preset) {
    case CaptureSessionPreset::hd1280x720: return "1280x720";
    case CaptureSessionPreset::vga640x480: return "640x480";
    case CaptureSessionPreset::high: return "high";
    }
    // Reached only for a value outside the enumerators.
    return "none";
}

// The answer comes from acceptsInput alone; the input itself is not looked at.
bool FakeCaptureSession::canAddInput(const std::shared_ptr<CaptureInput>&) const { return acceptsInput; }
void FakeCaptureSession::addInput(std::shared_ptr<CaptureInput> input) { inputs.push_back(std::move(input)); }
bool FakeCaptureSession::canAddOutput(const std::shared_ptr<CaptureVideoOutput>&) const { return acceptsOutput; }
// A later addOutput replaces the earlier one, and emit and drainQueue use only the latest.
void FakeCaptureSession::addOutput(std::shared_ptr<CaptureVideoOutput> added) { output = std::move(added); }

void FakeCaptureSession::doStartRunning() {
    // Counters and the flag are atomics because they change on the session queue while the test
    // reads them.
    ++startCount;
    running_ = true;
}

void FakeCaptureSession::doStopRunning() {
    ++stopCount;
    running_ = false;
}

bool FakeCaptureSession::isRunning() const { return running_; }

void FakeCaptureSession::emit(CaptureSample sample) {
    // emit needs an added output that has both a delegate and a queue; whether the session is
    // running is not checked.
    if (!output || !output->sampleBufferDelegate() || output->sampleBufferCallbackQueue() == nullptr)
        throw std::logic_error("no output with a delegate to emit to");
    // The delegate and the sample are moved into the closure, so delivery happens later on the
    // output's queue, not during emit.
    output->sampleBufferCallbackQueue()->async(
        [delegate = output->sampleBufferDelegate(), sample = std::move(sample)] { delegate->captureOutput(sample); });
}

void FakeCaptureSession::drainQueue() {
    ScopedAllowBlocking allow("the test waits for the session queue to catch up");
    // Returns once the empty sync task has run, which by drainQueue's contract means all earlier
    // work has run; without an output or queue it returns at once.
    if (output && output->sampleBufferCallbackQueue() != nullptr) output->sampleBufferCallbackQueue()->sync([] {});
}

// The front camera starts as a device with id "front"; anyCamera stays null until a test sets it.
FakeCaptureSystem::FakeCaptureSystem() : frontCamera(std::make_shared<FakeCaptureDevice>("front")) {}

CaptureAuthorizationStatus FakeCaptureSystem::doAuthorizationStatus() {
    ++statusQueries;
    return status;
}

void FakeCaptureSystem::requestAccess(std::function<void(bool granted)> completion) {
    ++accessRequests;
    if (holdAccessRequests) {
        // Only one request is held at a time; a second held request overwrites the first.
        pendingRequest_ = std::move(completion);
        return;
    }
    completion(accessGranted);
}

void FakeCaptureSystem::answerAccessRequest(bool granted) {
    if (!pendingRequest_) throw std::logic_error("no access request is waiting");
    // The completion is taken out and cleared before the call, so it may call requestAccess again
    // and hold a fresh request.
    auto completion = std::move(pendingRequest_);
    pendingRequest_ = nullptr;
    completion(granted);
}

std::shared_ptr<CaptureInput> FakeCaptureSystem::doOpenInput(const std::shared_ptr<CaptureDevice>& device) {
    // The id is recorded before the failure check, so failed opens show in openedDevices as well.
    openedDevices.push_back(device->uniqueId());
    if (openInputFails) throw CaptureError("device busy");
    return std::make_shared<FakeCaptureInput>(device);
}

CaptureSample FakeCaptureSystem::bgraSample(int width, int height, cv::Scalar bgra) {
    CaptureSample sample;
    // cv::Mat takes rows (height) first; every pixel gets the one BGRA colour.
    sample.imageBuffer = std::make_shared<MatPixelBuffer>(cv::Mat(height, width, CV_8UC4, bgra), PixelFormat::bgra32);
    return sample;
}

}  // namespace orvanta::testing
