// The liveness verdict over a window: confirmed (by a cue, or by frame count
// in the light mode), denied by a cue, or still pending.
//
//   auto d = LivenessDecision::confirmed(std::nullopt);   // light mode, by frame count
//   if (d.isDenied()) log(toString(*d.cue));
#pragma once

#include <optional>

#include "liveness/liveness_cue.h"

namespace orvanta {

struct LivenessDecision {
    enum class Kind { confirmed, denied, pending };

    Kind kind = Kind::pending;
    // The cue that decided: always set for a denial, none for a light-mode
    // confirmation by frame count, never set while pending.
    std::optional<LivenessCue> cue;

    static LivenessDecision confirmed(std::optional<LivenessCue> by) { return {Kind::confirmed, by}; }
    static LivenessDecision denied(LivenessCue by) { return {Kind::denied, by}; }
    static LivenessDecision pending() { return {}; }

    bool isConfirmed() const { return kind == Kind::confirmed; }
    bool isDenied() const { return kind == Kind::denied; }
    bool isPending() const { return kind == Kind::pending; }

    bool operator==(const LivenessDecision&) const = default;
};

}  // namespace orvanta
