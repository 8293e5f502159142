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
    // Heads with depth that turn score 0.8 to 0.89. The landmark fit of a
    // flat print turned by 25 to 35 degrees places its nose points as for a
    // turned head, a little off the plane of its eyes and lips, and scores
    // up to 0.63; a level of 0.25 let such prints confirm.
    float flatVs3DLevel = 0.7f;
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
