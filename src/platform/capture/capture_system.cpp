// The camera look-ups and the opening of an input, each marked as a blocking
// call before it reaches the backend.
#include "platform/capture/capture_system.h"

#include "runtime/scoped_blocking_call.h"

namespace orvanta {

CaptureAuthorizationStatus CaptureSystem::authorizationStatus() {
    ScopedBlockingCall blocking("CaptureSystem::authorizationStatus");
    return doAuthorizationStatus();
}

std::shared_ptr<CaptureDevice> CaptureSystem::defaultFrontCamera() {
    ScopedBlockingCall blocking("CaptureSystem::defaultFrontCamera");
    return doDefaultFrontCamera();
}

std::shared_ptr<CaptureDevice> CaptureSystem::defaultVideoDevice() {
    ScopedBlockingCall blocking("CaptureSystem::defaultVideoDevice");
    return doDefaultVideoDevice();
}

std::shared_ptr<CaptureInput> CaptureSystem::openInput(const std::shared_ptr<CaptureDevice>& device) {
    ScopedBlockingCall blocking("CaptureSystem::openInput");
    return doOpenInput(device);
}

}  // namespace orvanta
