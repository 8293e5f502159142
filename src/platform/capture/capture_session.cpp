// Starting and stopping a session, each marked as a blocking call before it
// reaches the backend.
#include "platform/capture/capture_session.h"

#include "runtime/scoped_blocking_call.h"

namespace orvanta {

void CaptureSession::startRunning() {
    ScopedBlockingCall blocking("CaptureSession::startRunning");
    doStartRunning();
}

void CaptureSession::stopRunning() {
    ScopedBlockingCall blocking("CaptureSession::stopRunning");
    doStopRunning();
}

}  // namespace orvanta
