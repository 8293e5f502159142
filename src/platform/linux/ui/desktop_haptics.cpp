// Haptic feedback on a Linux desktop: recorded, never played.
#include "platform/linux/ui/desktop_haptics.h"

namespace orvanta {

void DesktopHaptics::perform(HapticPattern pattern) {
    ++performedCount_;
    lastPattern_ = pattern;
}

}  // namespace orvanta
