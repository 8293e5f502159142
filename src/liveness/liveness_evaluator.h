// Counts, per cue, the frames whose reading reached the cue's level, fires a
// cue once enough frames counted, and turns the fired cues into a decision.
//
// Counting is cumulative, not consecutive, and outlives the frames of the
// window: only a reset (clearing `states` and `framesObserved`) starts over.
// The glare and device cues deny in both modes; in the light mode a frame
// count confirms, in the heavy mode only flatVs3D, depthPose or blink do.
//
//   LivenessEvaluator evaluator;                 // light, default tuning, all cues
//   LivenessSnapshot s = evaluator.evaluate(readings);
//   if (s.decision.isDenied()) ...
#pragma once

#include <map>
#include <set>

#include "liveness/cue_reading.h"
#include "liveness/liveness_cue.h"
#include "liveness/liveness_decision.h"
#include "liveness/liveness_snapshot.h"
#include "liveness/liveness_tuning.h"

namespace orvanta {

struct LivenessEvaluator {
    LivenessMode mode = LivenessMode::light;
    LivenessTuning tuning = LivenessTuning::defaultTuning();
    // Disabled cues are still read and counted; they only take no part in the decision.
    std::set<LivenessCue> enabledCues{allLivenessCues.begin(), allLivenessCues.end()};
    std::map<LivenessCue, LivenessCueState> states;
    int framesObserved = 0;

    // Evaluates one frame's readings (a missing cue reads as (0, 0)) and
    // returns the snapshot after it.
    LivenessSnapshot evaluate(const std::map<LivenessCue, CueReading>& readings);
    // The decision from the current states; changes nothing.
    LivenessDecision decision() const;

    // The level a reading must reach to count, and the counted frames after which the cue fires.
    float levelThreshold(LivenessCue cue) const;
    int framesNeeded(LivenessCue cue) const;
};

}  // namespace orvanta
