// Short haptic feedback for the user's actions (a trackpad tap when the
// enrollment takes a sample, changes phase or completes a pass).
//
// A desktop has no haptic device: the Linux backend only remembers what was
// asked for. Callers never depend on feedback being felt.
//
//   haptics.perform(HapticPattern::alignment);
#pragma once

namespace orvanta {

enum class HapticPattern {
    generic,      // a plain tap
    alignment,    // something snapped into place
    levelChange,  // a step was completed
};

class Haptics {
public:
    virtual ~Haptics() = default;

    // Plays `pattern` now. User-interface thread; never fails.
    virtual void perform(HapticPattern pattern) = 0;
};

}  // namespace orvanta
