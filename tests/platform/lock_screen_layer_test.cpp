// The shared lock-screen layer: absent unless the platform services hold one.
#include <gtest/gtest.h>

#include "platform/core/platform_services.h"
#include "platform/ui/lock_screen_layer.h"
#include "support/fakes/fake_lock_screen_layer.h"
#include "support/scoped_platform_services.h"

namespace orvanta::testing {
namespace {

TEST(LockScreenLayerTest, AbsentWhenThePlatformHasNoneAndStaysAbsent) {
    ScopedPlatformServices scope(PlatformServices{});  // what Linux installs: no layer
    EXPECT_EQ(LockScreenLayer::shared(), nullptr);
    EXPECT_EQ(LockScreenLayer::shared(), nullptr);
}

TEST(LockScreenLayerTest, SharedIsTheInstalledLayerEveryTime) {
    FakeLockScreenLayer layer;
    ScopedPlatformServices scope(PlatformServices{}.setLockScreenLayer(&layer));
    EXPECT_EQ(LockScreenLayer::shared(), &layer);
    EXPECT_EQ(LockScreenLayer::shared(), &layer);
}

}  // namespace
}  // namespace orvanta::testing
