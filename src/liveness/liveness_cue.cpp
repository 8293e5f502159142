// Raw texts of the liveness cues and modes.
#include "liveness/liveness_cue.h"

namespace orvanta {

// Each case returns its enumerator's own name, so the text doubles as the cue's identifier; a
// value outside the five cases falls through to the empty view below.
std::string_view toString(LivenessCue cue) {
    switch (cue) {
        case LivenessCue::glossGlare: return "glossGlare";
        case LivenessCue::deviceDetected: return "deviceDetected";
        case LivenessCue::flatVs3D: return "flatVs3D";
        case LivenessCue::depthPose: return "depthPose";
        case LivenessCue::blink: return "blink";
    }
    return {};
}

// Inverts toString by comparing against the text of each cue in allLivenessCues, so matching is
// exact and case-sensitive: "blink" gives LivenessCue::blink, while "Blink" gives nullopt.
std::optional<LivenessCue> parseLivenessCue(std::string_view text) {
    for (LivenessCue cue : allLivenessCues) {
        if (toString(cue) == text) return cue;
    }
    return std::nullopt;
}

std::string_view toString(LivenessMode mode) {
    switch (mode) {
        case LivenessMode::light: return "light";
        case LivenessMode::heavy: return "heavy";
    }
    return {};
}

// Same exact-match search over allLivenessModes: "heavy" gives LivenessMode::heavy, and any other
// text gives nullopt.
std::optional<LivenessMode> parseLivenessMode(std::string_view text) {
    for (LivenessMode mode : allLivenessModes) {
        if (toString(mode) == text) return mode;
    }
    return std::nullopt;
}

}  // namespace orvanta
