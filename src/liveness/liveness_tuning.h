// Levels and frame counts at which the liveness cues fire, and the frame
// count after which the light mode confirms.
//
//   LivenessTuning tuning = LivenessTuning::defaultTuning();
//   tuning.glossFrames = 5;   // a stricter glare cue
#pragma once

namespace orvanta {

struct LivenessTuning {
    float glossLevel = 0.04f;
    int glossFrames = 3;
    float deviceLevel = 0.15f;
    int deviceFrames = 3;
    float flatVs3DLevel = 0.25f;
    int flatVs3DFrames = 2;
    float depthPoseLevel = 0.8f;
    int depthPoseFrames = 2;
    // The blink level is fixed at 0.5; only its frame count is tunable.
    int blinkFrames = 1;
    int lightModeMinimumFrames = 3;

    bool operator==(const LivenessTuning&) const = default;

    static LivenessTuning defaultTuning() { return {}; }
};

}  // namespace orvanta
