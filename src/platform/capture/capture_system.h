// The machine's cameras: whether Orvanta may use them, which one to use, and sessions to run them.
//
// The camera manager gets one CaptureSystem at construction. On a start it
// asks for the authorisation (and, when undecided, for access), picks the
// front camera or else any camera, opens an input on it and configures a
// session made here:
//
//   switch (capture.authorizationStatus()) { ... }
//   auto device = capture.defaultFrontCamera();
//   if (!device) device = capture.defaultVideoDevice();
//   auto input = capture.openInput(device);          // throws CaptureError
//
// The Linux backend reads V4L2 cameras through OpenCV, or replays a video file
// or an image sequence in place of a camera (platform/linux/capture).
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/capture/capture_device.h"
#include "platform/capture/capture_session.h"

namespace orvanta {

enum class CaptureAuthorizationStatus {
    notDetermined,  // the user was never asked
    restricted,     // policy forbids it
    denied,         // the user (or the device's permissions) said no
    authorized,
};

// Opening a device failed; what() says why.
class CaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CaptureSystem {
public:
    virtual ~CaptureSystem() = default;

    // Any thread. This and the two device look-ups below are blocking calls
    // (runtime/scoped_blocking_call.h), marked here for every backend: the
    // Linux backend opens the video nodes to answer.
    CaptureAuthorizationStatus authorizationStatus();
    // Asks the user for access; `completion` gets the answer, on any thread.
    virtual void requestAccess(std::function<void(bool granted)> completion) = 0;

    // The built-in camera that faces the user, or nullptr.
    std::shared_ptr<CaptureDevice> defaultFrontCamera();
    // Any camera, or nullptr when the machine has none.
    std::shared_ptr<CaptureDevice> defaultVideoDevice();

    // Opens `device` for capture; throws CaptureError when it cannot be opened.
    // A blocking call (runtime/scoped_blocking_call.h).
    std::shared_ptr<CaptureInput> openInput(const std::shared_ptr<CaptureDevice>& device);

    // A new, unconfigured session.
    virtual std::shared_ptr<CaptureSession> makeSession() = 0;

protected:
    virtual CaptureAuthorizationStatus doAuthorizationStatus() = 0;
    virtual std::shared_ptr<CaptureDevice> doDefaultFrontCamera() = 0;
    virtual std::shared_ptr<CaptureDevice> doDefaultVideoDevice() = 0;
    virtual std::shared_ptr<CaptureInput> doOpenInput(const std::shared_ptr<CaptureDevice>& device) = 0;
};

}  // namespace orvanta
