// The evaluator's result after one ingested frame: decision, mode in force,
// the state of every cue and the number of frames evaluated since the last
// reset (not the number of frames in the window).
#pragma once

#include <map>

#include "liveness/cue_reading.h"
#include "liveness/liveness_cue.h"
#include "liveness/liveness_decision.h"

namespace orvanta {

struct LivenessSnapshot {
    LivenessDecision decision = LivenessDecision::pending();
    LivenessMode mode = LivenessMode::light;
    std::map<LivenessCue, LivenessCueState> cueStates;
    int frameCount = 0;

    bool operator==(const LivenessSnapshot&) const = default;

    // (pending, light, no states, 0): what an analyzer shows before its first frame.
    static LivenessSnapshot initial() { return {}; }
};

}  // namespace orvanta
