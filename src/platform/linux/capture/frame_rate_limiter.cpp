// FrameRateLimiter: slot-based frame dropping on source timestamps.
#include "platform/linux/capture/frame_rate_limiter.h"

#include <algorithm>

namespace orvanta {

FrameRateLimiter::FrameRateLimiter(Duration minimumInterval)
    : interval_(std::max(minimumInterval, Duration::zero())), slack_(interval_ / 4) {}

bool FrameRateLimiter::accept(Duration timestamp) {
    if (nextSlot_) {
        // A timestamp from before the previous frame means the source's clock
        // started over: begin afresh rather than stall until it catches up.
        const bool wentBack = timestamp < *nextSlot_ - 2 * interval_;
        if (!wentBack && timestamp < *nextSlot_ - slack_) return false;
        if (wentBack) nextSlot_.reset();
    }
    const Duration slot = nextSlot_ ? std::max(*nextSlot_, timestamp) : timestamp;
    nextSlot_ = slot + interval_;
    return true;
}

}  // namespace orvanta
