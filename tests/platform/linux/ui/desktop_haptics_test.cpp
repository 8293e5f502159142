// The desktop's haptics: nothing is played, every request is counted and the
// latest pattern kept.
#include "platform/linux/ui/desktop_haptics.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(DesktopHapticsTest, RecordsThePatternsAskedFor) {
    DesktopHaptics haptics;
    EXPECT_EQ(haptics.performedCount(), 0u);
    EXPECT_FALSE(haptics.lastPattern());

    Haptics& seam = haptics;
    seam.perform(HapticPattern::generic);
    seam.perform(HapticPattern::alignment);
    seam.perform(HapticPattern::levelChange);
    EXPECT_EQ(haptics.performedCount(), 3u);
    EXPECT_EQ(haptics.lastPattern(), HapticPattern::levelChange);
}

}  // namespace
}  // namespace orvanta
