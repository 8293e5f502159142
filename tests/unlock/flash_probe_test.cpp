// The flash probe on virtual time with fake panels and the lock-screen layer
// present or absent: the 0.15 s switch-off, a second fire, an explicit off,
// the panel without a screen and the hand-over to the layer.
#include "unlock/flash_probe.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/core/platform_services.h"
#include "support/fakes/fake_lock_screen_layer.h"
#include "support/fakes/fake_overlay_panels.h"
#include "support/fakes/fake_session_events.h"
#include "support/scoped_platform_services.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::FakeLockScreenLayer;
using testing::FakeOverlayPanel;
using testing::FakeOverlayPanelFactory;
using LayerOp = FakeLockScreenLayer::Op;

// Each test gets a fresh probe over the fake panels; its lock check reads screenLocked, so a test
// sets that before firing.
class FlashProbeTest : public ::testing::Test {
protected:
    void useLayer(LockScreenLayer* layer) {
        // Installed through an optional scope so only tests that call this replace the lock-screen
        // layer; the scope is declared after env and so ends before it.
        scope.emplace(env.services().setLockScreenLayer(layer));
    }

    // The first flash window made; at() throws when the probe has made none yet.
    FakeOverlayPanel& panel() { return *panels.flashWindows().at(0); }

    testing::TestEnvironment env;  // first: it must outlive the rest
    std::optional<testing::ScopedPlatformServices> scope;
    FakeOverlayPanelFactory& panels = env.overlayPanels;
    bool screenLocked = false;
    // Declared last, so it is made after the environment and panels and destroyed before them.
    std::shared_ptr<FlashProbe> probe = FlashProbe::create(panels, [this] { return screenLocked; });
};

TEST_F(FlashProbeTest, FireCoversTheMainScreenAnswersTheInstantAndGoesOffAfterAFifteenthOfASecond) {
    panels.setMainScreen(ScreenRect{0, 0, 2560, 1440});
    const ContinuousInstant before = env.runtime.ui.now();
    // fire answers the current virtual instant and keeps the scheduled switch-off in offTask.
    const ContinuousInstant firedAt = probe->fire();

    EXPECT_EQ(firedAt, before);
    EXPECT_EQ(probe->firedAt(), std::optional<ContinuousInstant>(firedAt));
    ASSERT_EQ(panels.flashWindows().size(), 1u);
    EXPECT_EQ(panel().frame(), (ScreenRect{0, 0, 2560, 1440}));
    EXPECT_TRUE(panel().isVisible());
    ASSERT_TRUE(probe->offTask().has_value());

    // 149 ms leaves the panel up and the next millisecond takes it down: the switch-off is due
    // exactly 150 ms after fire.
    env.runtime.ui.advance(149ms);
    EXPECT_TRUE(panel().isVisible());
    env.runtime.ui.advance(1ms);
    EXPECT_FALSE(panel().isVisible());
    EXPECT_EQ(probe->offTask(), std::nullopt);
    EXPECT_EQ(probe->firedAt(), std::optional<ContinuousInstant>(firedAt));  // off keeps it
}

TEST_F(FlashProbeTest, TwoFiresATenthApartKeepThePanelUpUntilAFifteenthAfterTheSecond) {
    probe->fire();
    const TaskHandle firstOff = *probe->offTask();
    // The second fire at 100 ms cancels the first switch-off and schedules a new one at 250 ms, so
    // the panel is still up at 249 ms and taken down once, at 250 ms.
    env.runtime.ui.advance(100ms);
    const ContinuousInstant second = probe->fire();
    EXPECT_TRUE(firstOff.isCancelled());
    EXPECT_EQ(probe->firedAt(), std::optional<ContinuousInstant>(second));

    env.runtime.ui.advance(149ms);
    EXPECT_TRUE(panel().isVisible());
    env.runtime.ui.advance(1ms);
    EXPECT_FALSE(panel().isVisible());
    EXPECT_EQ(panel().ordersOut(), 1u);
    EXPECT_EQ(panels.flashWindows().size(), 1u);  // the panel is made once
}

TEST_F(FlashProbeTest, OffBeforeAnyFireDoesNothing) {
    // Nothing to switch off: no panel is made and no timer is scheduled.
    probe->off();
    EXPECT_TRUE(panels.flashWindows().empty());
    EXPECT_EQ(probe->window(), nullptr);
    EXPECT_EQ(probe->firedAt(), std::nullopt);
    EXPECT_EQ(env.runtime.ui.pendingTimers(), 0u);
}

TEST_F(FlashProbeTest, OffRightAfterAFireHidesThePanelAndThePendingSwitchOffNeverRuns) {
    probe->fire();
    const TaskHandle pendingOff = *probe->offTask();
    probe->off();
    EXPECT_FALSE(panel().isVisible());
    EXPECT_TRUE(pendingOff.isCancelled());
    EXPECT_EQ(probe->offTask(), std::nullopt);

    probe->fire();  // a new flash 0 s after; the old switch-off must not end it early
    env.runtime.ui.advance(149ms);
    EXPECT_TRUE(panel().isVisible());
    // The only order-out so far is the one from off; the new flash's own comes 150 ms after it.
    EXPECT_EQ(panel().ordersOut(), 1u);
    env.runtime.ui.advance(1ms);
    EXPECT_EQ(panel().ordersOut(), 2u);
}

TEST_F(FlashProbeTest, WithoutAScreenTheFirstFireMakesA1440By900PanelAtTheOriginAndLeavesItsFrame) {
    panels.setMainScreen(std::nullopt);
    probe->fire();
    EXPECT_EQ(panel().frame(), (ScreenRect{0, 0, 1440, 900}));
    // No change after creation: the panel was made with the fallback frame.
    EXPECT_EQ(panel().frameChanges(), 0u);
    EXPECT_TRUE(panel().isVisible());
}

TEST_F(FlashProbeTest, EveryFireFollowsTheMainScreensFrame) {
    panels.setMainScreen(ScreenRect{0, 0, 1920, 1080});
    probe->fire();
    probe->off();
    panels.setMainScreen(ScreenRect{1920, 0, 3840, 2160});
    probe->fire();
    EXPECT_EQ(panel().frame(), (ScreenRect{1920, 0, 3840, 2160}));
    panels.setMainScreen(std::nullopt);
    probe->fire();
    // With no main screen the panel keeps the frame of the last screen it followed.
    EXPECT_EQ(panel().frame(), (ScreenRect{1920, 0, 3840, 2160}));
}

TEST_F(FlashProbeTest, OverALockedScreenWithoutTheLayerThePanelShowsAndNothingIsLogged) {
    screenLocked = true;
    probe->fire();
    EXPECT_TRUE(panel().isVisible());
    EXPECT_FALSE(probe->isDelegated());
    env.runtime.ui.advance(150ms);
    EXPECT_FALSE(panel().isVisible());
    // Without a layer the lock changes nothing visible and writes no log line.
    EXPECT_TRUE(env.log.messages().empty());
}

TEST_F(FlashProbeTest, OverALockedScreenThePanelGoesIntoTheLayerOnceAndComesBackAtOff) {
    FakeLockScreenLayer layer;
    useLayer(&layer);
    screenLocked = true;
    probe->fire();
    // A second fire while already delegated adds nothing to the layer.
    probe->fire();
    const OverlayPanel* made = probe->window();
    EXPECT_EQ(layer.calls(), (std::vector<FakeLockScreenLayer::Call>{{LayerOp::add, made}}));
    EXPECT_TRUE(probe->isDelegated());

    // The switch-off takes the panel back out of the layer, so the later off has nothing left to
    // remove.
    env.runtime.ui.advance(150ms);
    EXPECT_EQ(layer.calls(),
              (std::vector<FakeLockScreenLayer::Call>{{LayerOp::add, made}, {LayerOp::remove, made}}));
    EXPECT_FALSE(probe->isDelegated());
    probe->off();  // already out of the layer
    EXPECT_EQ(layer.calls().size(), 2u);
}

TEST_F(FlashProbeTest, WithTheScreenUnlockedTheLayerIsNeverTouched) {
    FakeLockScreenLayer layer;
    useLayer(&layer);
    probe->fire();
    env.runtime.ui.advance(150ms);
    probe->fire();
    probe->off();
    // The lock check answers false throughout, so no fire, switch-off or off reaches the layer.
    EXPECT_TRUE(layer.calls().empty());
}

TEST_F(FlashProbeTest, TheScanLoopClearsFiredAt) {
    probe->fire();
    // firedAt can be set from outside; set to empty it reads empty right away.
    probe->setFiredAt(std::nullopt);
    EXPECT_EQ(probe->firedAt(), std::nullopt);
}

TEST_F(FlashProbeTest, APendingSwitchOffOfAProbeThatIsGoneDoesNothing) {
    probe->fire();
    // The probe is destroyed with its switch-off still pending; advancing past that instant must
    // leave no timer behind.
    probe.reset();
    env.runtime.ui.advance(1s);
    EXPECT_EQ(env.runtime.ui.pendingTimers(), 0u);
}

// The shared probe lives for the rest of the test program, so what it is
// made from must too.
TEST(FlashProbeSharedTest, OneProbeMadeFromTheInstalledServicesAskingTheSessionWhetherItIsLocked) {
    testing::TestEnvironment env;
    static FakeOverlayPanelFactory panels;
    static testing::FakeSessionEvents session;
    FakeLockScreenLayer layer;
    testing::ScopedPlatformServices scope(
        env.services().setOverlayPanels(panels).setSessionEvents(session).setLockScreenLayer(&layer));

    FlashProbe& probe = FlashProbe::shared();
    // shared answers one instance on every call.
    EXPECT_EQ(&FlashProbe::shared(), &probe);
    session.setScreenLocked(true);
    // The session reports a locked screen, so this fire hands the panel to the layer once.
    probe.fire();
    EXPECT_EQ(panels.flashWindows().size(), 1u);
    EXPECT_EQ(layer.calls().size(), 1u);  // locked, as the session says
    // off takes the panel back out, the layer's second call.
    probe.off();
    EXPECT_EQ(layer.calls().size(), 2u);
}

}  // namespace
}  // namespace orvanta
