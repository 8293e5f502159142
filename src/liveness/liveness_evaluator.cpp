// Cumulative cue counting and the light/heavy decision.
#include "liveness/liveness_evaluator.h"

namespace orvanta {

namespace {

// A blink reading is either all zeros or {1, 1}, so any level between them separates the two; it
// sits outside LivenessTuning.
constexpr float blinkLevel = 0.5f;

}  // namespace

// The trailing return covers a value outside the five enumerators.
float LivenessEvaluator::levelThreshold(LivenessCue cue) const {
    switch (cue) {
        case LivenessCue::glossGlare: return tuning.glossLevel;
        case LivenessCue::deviceDetected: return tuning.deviceLevel;
        case LivenessCue::flatVs3D: return tuning.flatVs3DLevel;
        case LivenessCue::depthPose: return tuning.depthPoseLevel;
        case LivenessCue::blink: return blinkLevel;
    }
    return blinkLevel;
}

int LivenessEvaluator::framesNeeded(LivenessCue cue) const {
    switch (cue) {
        case LivenessCue::glossGlare: return tuning.glossFrames;
        case LivenessCue::deviceDetected: return tuning.deviceFrames;
        case LivenessCue::flatVs3D: return tuning.flatVs3DFrames;
        case LivenessCue::depthPose: return tuning.depthPoseFrames;
        case LivenessCue::blink: return tuning.blinkFrames;
    }
    return tuning.blinkFrames;
}

// A cue's count only grows and hasFired is never cleared here, so a fired cue stays fired until
// the states are reset. Example with depthPoseFrames 2: levels 0.85, 0.3, 0.9 count 1, 1, 2, and
// the cue fires on the third call.
LivenessSnapshot LivenessEvaluator::evaluate(const std::map<LivenessCue, CueReading>& readings) {
    ++framesObserved;
    for (LivenessCue cue : allLivenessCues) {
        LivenessCueState state;
        if (auto found = states.find(cue); found != states.end()) state = found->second;
        CueReading reading;
        if (auto found = readings.find(cue); found != readings.end()) reading = found->second;

        // A zero-confidence reading never counts, whatever its level; a glare crop no wider than
        // 50 pixels is one such reading.
        if (reading.confidence > 0 && reading.level >= levelThreshold(cue)) {
            ++state.framesCounted;
            if (state.framesCounted >= framesNeeded(cue)) state.hasFired = true;
        }
        // The latest reading is stored whether or not it counted, so the snapshot shows what this
        // frame read.
        state.reading = reading;
        states[cue] = state;
    }
    // The decision is taken only after every cue has been updated for this frame.
    return LivenessSnapshot{decision(), mode, states, framesObserved};
}

LivenessDecision LivenessEvaluator::decision() const {
    auto firedAndEnabled = [this](LivenessCue cue) {
        if (!enabledCues.contains(cue)) return false;
        auto found = states.find(cue);
        return found != states.end() && found->second.hasFired;
    };

    // Denials are checked before either mode confirms, with glare ahead of the device cue, so a
    // fired denying cue overrides any confirmation.
    for (LivenessCue cue : {LivenessCue::glossGlare, LivenessCue::deviceDetected}) {
        if (firedAndEnabled(cue)) return LivenessDecision::denied(cue);
    }
    if (mode == LivenessMode::light) {
        // With the default of 3, the third evaluate call confirms, unless glare or device has
        // already fired.
        if (framesObserved < tuning.lightModeMinimumFrames) return LivenessDecision::pending();
        return LivenessDecision::confirmed(std::nullopt);
    }
    // The first fired enabled cue, in this order, becomes the cue named in the confirmation.
    for (LivenessCue cue : {LivenessCue::flatVs3D, LivenessCue::depthPose, LivenessCue::blink}) {
        if (firedAndEnabled(cue)) return LivenessDecision::confirmed(cue);
    }
    return LivenessDecision::pending();
}

}  // namespace orvanta
