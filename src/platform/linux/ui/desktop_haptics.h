// Haptic feedback on a Linux desktop, which has no haptic device: the
// patterns asked for are counted and the last one kept, nothing is played.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/ui/haptics.h"

namespace orvanta {

class DesktopHaptics final : public Haptics {
public:
    void perform(HapticPattern pattern) override;

    // How many patterns were asked for, and the latest one.
    std::size_t performedCount() const { return performedCount_; }
    std::optional<HapticPattern> lastPattern() const { return lastPattern_; }

private:
    std::size_t performedCount_ = 0;
    std::optional<HapticPattern> lastPattern_;
};

}  // namespace orvanta
