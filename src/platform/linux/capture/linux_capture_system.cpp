// LinuxCaptureSystem: authorisation and device choice over V4L2 nodes or a replay source.
#include "platform/linux/capture/linux_capture_system.h"

#include "platform/linux/capture/linux_capture_session.h"
#include "platform/linux/capture/v4l2_device.h"

namespace orvanta {

// A replay system answers without touching any node. Otherwise the status comes from a fresh probe
// of every node on each call, so it reflects the nodes as they are at that moment. The std::get
// cannot throw here: replayDevice_ is null only when the V4l2Paths constructor built the variant.
CaptureAuthorizationStatus LinuxCaptureSystem::doAuthorizationStatus() {
    if (replayDevice_) return CaptureAuthorizationStatus::authorized;
    return authorizationFromProbes(probeVideoNodes(std::get<V4l2Paths>(source_)));
}

void LinuxCaptureSystem::requestAccess(std::function<void(bool granted)> completion) {
    // Nothing to ask: the answer is whether the nodes open.
    completion(authorizationStatus() == CaptureAuthorizationStatus::authorized);
}

// A replay system hands back its one shared device. A camera system builds a new V4l2Device on
// each call, so two calls give distinct objects for the same node.
std::shared_ptr<CaptureDevice> LinuxCaptureSystem::doDefaultFrontCamera() {
    if (replayDevice_) return replayDevice_;
    return cameraNode(true);
}

std::shared_ptr<CaptureDevice> LinuxCaptureSystem::doDefaultVideoDevice() {
    if (replayDevice_) return replayDevice_;
    return cameraNode(false);
}

// With builtInOnly true, only a node whose port reads "fixed" qualifies. The result is null when
// no node both opened and reports capture (with that flag when asked).
std::shared_ptr<CaptureDevice> LinuxCaptureSystem::cameraNode(bool builtInOnly) {
    const auto probes = probeVideoNodes(std::get<V4l2Paths>(source_));
    const VideoNodeProbe* node = firstCaptureNode(probes, builtInOnly);
    if (node == nullptr) return nullptr;
    return std::make_shared<V4l2Device>(node->path);
}

// The cast turns away devices that no Linux source made. If open() throws CaptureError, the
// exception passes through and no input is created.
std::shared_ptr<CaptureInput> LinuxCaptureSystem::doOpenInput(const std::shared_ptr<CaptureDevice>& device) {
    auto source = std::dynamic_pointer_cast<SourceDevice>(device);
    if (!source) throw CaptureError("not a device of this capture system");
    source->open();
    return std::make_shared<LinuxCaptureInput>(std::move(source));
}

std::shared_ptr<CaptureSession> LinuxCaptureSystem::makeSession() { return std::make_shared<LinuxCaptureSession>(); }

}  // namespace orvanta
