// A scriptable CaptureSystem for tests: authorisation answers, devices, input
// failures, the presets a session accepts, and samples pushed by hand. Asking
// for the authorisation or a device, opening an input and starting or stopping
// the session are blocking calls, marked at the seam as for the real backend
// (which opens the video nodes to answer).
//
//   FakeCaptureSystem capture;
//   capture.status = CaptureAuthorizationStatus::authorized;
//   capture.frontCamera = std::make_shared<FakeCaptureDevice>("front");
//   auto camera = CameraManager::create(capture);
//   spawn(startCamera(camera, 5));
//   runtime.ui.runUntilIdle();
//   capture.session->drainQueue();                        // the queued start has run
//   capture.session->emit(FakeCaptureSystem::bgraSample(1280, 720));
//   capture.session->drainQueue();                        // the publisher has posted the frame
//   runtime.ui.runUntilIdle();                            // ...and it is the current frame
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/capture/capture_system.h"

namespace orvanta::testing {

class FakeCaptureDevice final : public CaptureDevice {
public:
    explicit FakeCaptureDevice(std::string id, CaptureFormat format = {1280, 720, {{1, 30}}})
        : id_(std::move(id)), format_(std::move(format)) {}

    std::string uniqueId() const override { return id_; }
    CaptureFormat activeFormat() const override { return format_; }
    bool lockForConfiguration() override;
    void unlockForConfiguration() override;
    void setActiveVideoMinFrameDuration(FrameDuration duration) override;

    void setActiveFormat(CaptureFormat format) { format_ = std::move(format); }

    bool lockSucceeds = true;
    int lockAttempts = 0;
    bool locked = false;
    std::vector<FrameDuration> minFrameDurationsSet;

private:
    std::string id_;
    CaptureFormat format_;
};

class FakeCaptureInput final : public CaptureInput {
public:
    explicit FakeCaptureInput(std::shared_ptr<CaptureDevice> device) : device_(std::move(device)) {}
    std::shared_ptr<CaptureDevice> device() const override { return device_; }

private:
    std::shared_ptr<CaptureDevice> device_;
};

class FakeCaptureSession final : public CaptureSession {
public:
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

    // Hands `sample` to the added output's delegate on its queue (also when not running).
    void emit(CaptureSample sample);
    // Returns once everything queued on the output's queue so far has run.
    void drainQueue();

    // Script.
    std::set<CaptureSessionPreset> acceptedPresets{CaptureSessionPreset::hd1280x720, CaptureSessionPreset::vga640x480,
                                                   CaptureSessionPreset::high};
    bool acceptsInput = true;
    bool acceptsOutput = true;

    // Record (the counters are touched on the session queue).
    int beginCount = 0;
    int commitCount = 0;
    std::optional<CaptureSessionPreset> preset;
    mutable std::vector<CaptureSessionPreset> presetsAsked;
    std::vector<std::shared_ptr<CaptureInput>> inputs;
    std::shared_ptr<CaptureVideoOutput> output;
    std::atomic<int> startCount{0};
    std::atomic<int> stopCount{0};

private:
    void doStartRunning() override;
    void doStopRunning() override;

    std::atomic<bool> running_{false};
};

class FakeCaptureSystem final : public CaptureSystem {
public:
    FakeCaptureSystem();

    void requestAccess(std::function<void(bool granted)> completion) override;
    std::shared_ptr<CaptureSession> makeSession() override { return session; }

    // Answers a held access request (see holdAccessRequests).
    void answerAccessRequest(bool granted);
    bool hasPendingAccessRequest() const { return static_cast<bool>(pendingRequest_); }

    // A sample with a BGRA buffer of the given size, filled with one colour.
    static CaptureSample bgraSample(int width, int height, cv::Scalar bgra = cv::Scalar(40, 80, 120, 255));

    // Script.
    CaptureAuthorizationStatus status = CaptureAuthorizationStatus::authorized;
    bool holdAccessRequests = false;  // false: answer at once with accessGranted
    bool accessGranted = true;
    std::shared_ptr<FakeCaptureDevice> frontCamera;
    std::shared_ptr<FakeCaptureDevice> anyCamera;
    bool openInputFails = false;

    // Record.
    int statusQueries = 0;
    int accessRequests = 0;
    std::vector<std::string> openedDevices;
    std::shared_ptr<FakeCaptureSession> session = std::make_shared<FakeCaptureSession>();

private:
    CaptureAuthorizationStatus doAuthorizationStatus() override;
    std::shared_ptr<CaptureDevice> doDefaultFrontCamera() override { return frontCamera; }
    std::shared_ptr<CaptureDevice> doDefaultVideoDevice() override { return anyCamera; }
    std::shared_ptr<CaptureInput> doOpenInput(const std::shared_ptr<CaptureDevice>& device) override;

    std::function<void(bool)> pendingRequest_;
};

}  // namespace orvanta::testing
