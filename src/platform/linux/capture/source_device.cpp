// SourceDevice: the mode, cap and lock state shared by every Linux capture source.
#include "platform/linux/capture/source_device.h"

namespace orvanta {

// Returns a copy taken under the lock, so a caller can iterate it while open() replaces the list
// on another thread.
std::vector<CaptureMode> SourceDevice::modes() const {
    std::lock_guard lock(mutex_);
    return modes_;
}

void SourceDevice::selectMode(const CaptureMode& mode) {
    std::lock_guard lock(mutex_);
    active_ = mode;
}

std::optional<CaptureMode> SourceDevice::activeMode() const {
    std::lock_guard lock(mutex_);
    return active_;
}

std::optional<FrameDuration> SourceDevice::minFrameDuration() const {
    std::lock_guard lock(mutex_);
    return minFrameDuration_;
}

CaptureFormat SourceDevice::activeFormat() const {
    std::lock_guard lock(mutex_);
    if (!active_) return {};
    return {active_->width, active_->height, active_->frameRateRanges};
}

// Not reentrant: a second call before unlockForConfiguration returns false, even from the caller
// that already holds the lock.
bool SourceDevice::lockForConfiguration() {
    std::lock_guard lock(mutex_);
    if (configurationLocked_) return false;
    configurationLocked_ = true;
    return true;
}

// Does not check who holds the lock; any caller clears it.
void SourceDevice::unlockForConfiguration() {
    std::lock_guard lock(mutex_);
    configurationLocked_ = false;
}

// A zero or negative value or timescale clears the cap instead of storing it. Since this is the
// only setter, minFrameDuration() never yields a non-positive duration.
void SourceDevice::setActiveVideoMinFrameDuration(FrameDuration duration) {
    std::lock_guard lock(mutex_);
    if (!configurationLocked_) return;  // only the holder of the lock may change it
    if (duration.value <= 0 || duration.timescale <= 0) {
        minFrameDuration_.reset();
    } else {
        minFrameDuration_ = duration;
    }
}

// Both are replaced under one lock, so a reader never pairs the mode list of one open() with the
// active mode of another.
void SourceDevice::setModes(std::vector<CaptureMode> modes, std::optional<CaptureMode> active) {
    std::lock_guard lock(mutex_);
    modes_ = std::move(modes);
    active_ = std::move(active);
}

}  // namespace orvanta
