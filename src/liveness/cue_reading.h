// What one cue read from one frame, and what the evaluator keeps per cue.
#pragma once

namespace orvanta {

// How strongly a frame shows a cue (`level`, 0 to 1) and whether that can be
// trusted (`confidence`, 0 to 1). A reading with confidence 0 never counts;
// "no reading" is (0, 0).
struct CueReading {
    float level = 0;
    float confidence = 0;

    bool operator==(const CueReading&) const = default;
};

// The evaluator's memory of one cue since the last reset: the last reading,
// how many frames counted (never decreases) and whether the cue has fired
// (stays true until a reset).
struct LivenessCueState {
    CueReading reading;
    int framesCounted = 0;
    bool hasFired = false;

    bool operator==(const LivenessCueState&) const = default;
};

}  // namespace orvanta
