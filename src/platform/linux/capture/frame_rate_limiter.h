// Keeps a stream of frames at or below a frame rate, judging by the frames' own timestamps.
//
// Many V4L2 drivers ignore the requested frame interval, and a replayed clip
// runs at whatever rate it was recorded at. The session passes every frame's
// timestamp through a limiter and drops the ones that come too soon:
//
//   FrameRateLimiter limiter(std::chrono::nanoseconds(1'000'000'000 / 15));
//   if (!limiter.accept(frame.timestamp)) continue;   // too early: drop it
//
// Each accepted frame claims a slot one interval after the previous slot. A
// frame may be a quarter interval early for its slot, so a source that runs at
// the capped rate with a little jitter loses nothing, while one that runs twice
// as fast keeps every other frame. Over any stretch, accepted frames are never
// more than one per interval (plus the first).
#pragma once

#include <optional>

#include "runtime/clock.h"

namespace orvanta {

class FrameRateLimiter {
public:
    explicit FrameRateLimiter(Duration minimumInterval);

    // True when the frame taken at `timestamp` may pass.
    bool accept(Duration timestamp);

private:
    Duration interval_;
    Duration slack_;
    std::optional<Duration> nextSlot_;
};

}  // namespace orvanta
