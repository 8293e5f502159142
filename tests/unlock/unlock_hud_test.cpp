// The scan indicator's controller on virtual time, with fake panels, a fake
// power activity and the lock-screen layer present or absent: phases, the
// automatic hides and their replacement, the hint, the panel's place, the
// activity and the hand-over to the layer with its log line.
#include "unlock/unlock_hud.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/platform_services.h"
#include "support/fakes/fake_lock_screen_layer.h"
#include "support/fakes/fake_overlay_panels.h"
#include "support/fakes/fake_power_activity.h"
#include "support/fakes/fake_session_events.h"
#include "support/scoped_platform_services.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::FakeLockScreenLayer;
using testing::FakeOverlayPanel;
using testing::FakeOverlayPanelFactory;
using testing::FakePowerActivity;
using Phase = UnlockHUD::Phase;
using LayerOp = FakeLockScreenLayer::Op;

// Logged when a locked screen has no lock-screen layer installed. The HUD tracks this with
// loggedLockScreenLayerState.
const std::string unavailableLine = "hud: lock-screen layer unavailable — HUD will not be visible on the lock screen";

// Each test gets a fresh HUD on fake panels and a fake power activity. Its lock query returns
// screenLocked and counts each call in lockQueries.
class UnlockHUDTest : public ::testing::Test {
protected:
    // Installs `layer` as the process's lock-screen layer (nullptr: absent).
    void useLayer(LockScreenLayer* layer) {
        // The optional holds the installed services for the rest of the test; emplace replaces any
        // earlier scope.
        scope.emplace(env.services().setLockScreenLayer(layer));
    }

    // The HUD's panel is the first HUD window the factory made. Call this only after the HUD has
    // made one.
    FakeOverlayPanel& panel() { return *panels.hudWindows().at(0); }
    bool shows() { return panel().isVisible(); }

    testing::TestEnvironment env;  // first: it must outlive the rest
    std::optional<testing::ScopedPlatformServices> scope;
    FakeOverlayPanelFactory& panels = env.overlayPanels;
    FakePowerActivity& power = env.powerActivity;
    bool screenLocked = false;
    int lockQueries = 0;
    // Members initialise in declaration order, so the HUD is created after env and the panel and
    // power fakes it uses.
    std::shared_ptr<UnlockHUD> hud = UnlockHUD::create(panels, power, [this] {
        ++lockQueries;
        return screenLocked;
    });
};

// A new HUD has no panel yet: the factory has made no windows, so the panel is created later.
TEST_F(UnlockHUDTest, StartsHiddenWithoutPanelActivityOrTask) {
    EXPECT_EQ(hud->phase().get(), Phase::hidden);
    EXPECT_TRUE(hud->pulseEnabled().get());
    EXPECT_EQ(hud->scanningHint().get(), std::nullopt);
    EXPECT_EQ(hud->window().get(), nullptr);
    EXPECT_FALSE(hud->isDelegatedToLockScreen().get());
    EXPECT_EQ(hud->hideTask().get(), std::nullopt);
    EXPECT_EQ(hud->activity().get(), std::nullopt);
    EXPECT_TRUE(panels.hudWindows().empty());
}

// Frame is x + (width − 280) / 2, y + 40, size 280 by 56. For the third screen: 1920 + (2560 −
// 280) / 2 = 3060, and 120 + 40 = 160.
TEST_F(UnlockHUDTest, ShowScanningShowsThePanelFortyPointsBelowTheTopCentreOfTheMainScreen) {
    struct Case {
        ScreenRect screen;
        ScreenRect expected;
    };
    const std::vector<Case> cases = {
        {{0, 0, 1920, 1080}, {820, 40, 280, 56}},
        {{0, 0, 1440, 900}, {580, 40, 280, 56}},
        {{1920, 120, 2560, 1440}, {3060, 160, 280, 56}},  // a primary screen right of and below another
    };
    for (const Case& c : cases) {
        panels.setMainScreen(c.screen);
        hud->showScanning();
        EXPECT_EQ(panel().frame(), c.expected) << "screen x=" << c.screen.x << " width=" << c.screen.width;
        EXPECT_TRUE(shows());
        EXPECT_EQ(hud->phase().get(), Phase::scanning);
        hud->hide();
    }
    // Across the three shows the HUD makes only one panel, and that panel's content is the HUD
    // itself.
    EXPECT_EQ(panels.hudWindows().size(), 1u);
    EXPECT_EQ(panel().content(), hud.get());
}

// With no main screen the frame is left unchanged. The first time that is the creation frame;
// after a placed show it is the last frame, 820, 40.
TEST_F(UnlockHUDTest, WithoutAScreenThePanelIsShownWhereItLastWas) {
    panels.setMainScreen(std::nullopt);
    hud->showScanning();
    EXPECT_EQ(panel().frame(), (ScreenRect{0, 0, 280, 56}));  // where it was made
    EXPECT_TRUE(shows());
    hud->hide();

    panels.setMainScreen(ScreenRect{0, 0, 1920, 1080});
    hud->showScanning();
    hud->hide();
    panels.setMainScreen(std::nullopt);
    hud->showScanning();
    EXPECT_EQ(panel().frame(), (ScreenRect{820, 40, 280, 56}));
    EXPECT_TRUE(shows());
}

// Success hides after 600 ms and failure after 1200 ms. One millisecond before the delay the panel
// still shows and the power activity is held. At the delay, the phase, task, panel and activity
// are all cleared.
TEST_F(UnlockHUDTest, FinishShowsTheOutcomeAndHidesAfterItsDelay) {
    struct Case {
        bool success;
        Phase phase;
        Duration delay;
    };
    for (const Case& c : {Case{true, Phase::success, 600ms}, Case{false, Phase::failure, 1200ms}}) {
        hud->showScanning();
        hud->finish(c.success);
        EXPECT_EQ(hud->phase().get(), c.phase);
        ASSERT_TRUE(hud->hideTask().get().has_value());

        env.runtime.ui.advance(c.delay - 1ms);
        EXPECT_EQ(hud->phase().get(), c.phase) << "success=" << c.success;
        EXPECT_TRUE(shows());
        EXPECT_EQ(power.held().size(), 1u);

        env.runtime.ui.advance(1ms);
        EXPECT_EQ(hud->phase().get(), Phase::hidden) << "success=" << c.success;
        EXPECT_FALSE(shows());
        EXPECT_EQ(hud->hideTask().get(), std::nullopt);
        EXPECT_TRUE(power.held().empty());
        EXPECT_EQ(hud->activity().get(), std::nullopt);
    }
}

// finish() while hidden leaves no trace: no phase notification, timer, post, panel or power
// activity.
TEST_F(UnlockHUDTest, FinishWhileHiddenChangesNothingAndStartsNoTimer) {
    int notifications = 0;
    Subscription phaseWatch = hud->phase().subscribe([&] { ++notifications; });
    for (bool success : {true, false}) hud->finish(success);
    EXPECT_EQ(hud->phase().get(), Phase::hidden);
    EXPECT_EQ(hud->hideTask().get(), std::nullopt);
    EXPECT_EQ(env.runtime.ui.pendingTimers(), 0u);
    EXPECT_EQ(env.runtime.ui.pendingPosts(), 0u);
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(panels.hudWindows().empty());
    EXPECT_EQ(power.begun(), 0u);
}

// A failure 500 ms into a success's delay replaces its timer. The hide comes 1200 ms after the
// failure, at 1700 ms, not at 600.
TEST_F(UnlockHUDTest, FailureAfterSuccessReplacesThePendingHideWithTheLongerOne) {
    hud->showScanning();
    hud->finish(true);
    env.runtime.ui.advance(500ms);
    hud->finish(false);
    EXPECT_EQ(hud->phase().get(), Phase::failure);

    env.runtime.ui.advance(1199ms);  // 100 ms past where the success would have hidden it
    EXPECT_EQ(hud->phase().get(), Phase::failure);
    EXPECT_TRUE(shows());
    env.runtime.ui.advance(1ms);
    EXPECT_EQ(hud->phase().get(), Phase::hidden);
    EXPECT_FALSE(shows());
    // The panel is ordered out once, so the replaced success timer never ran.
    EXPECT_EQ(panel().ordersOut(), 1u);
}

// A repeat finish() cancels the first task and stores a new handle. Started at 400 ms, it hides at
// 1000 ms, not 600.
TEST_F(UnlockHUDTest, ASecondFinishRestartsTheDelay) {
    hud->showScanning();
    hud->finish(true);
    const TaskHandle first = *hud->hideTask().get();
    env.runtime.ui.advance(400ms);
    hud->finish(true);
    EXPECT_TRUE(first.isCancelled());
    EXPECT_FALSE(*hud->hideTask().get() == first);

    env.runtime.ui.advance(599ms);
    EXPECT_EQ(hud->phase().get(), Phase::success);
    env.runtime.ui.advance(1ms);
    EXPECT_EQ(hud->phase().get(), Phase::hidden);
}

// Showing again 300 ms into the success delay cancels the hide, returns to scanning and drops the
// earlier hint.
TEST_F(UnlockHUDTest, ShowScanningWithinTheSuccessDelayCancelsTheHideAndShowsTheDefaultLabel) {
    hud->showScanning();
    hud->updateHint("눈을 한 번 깜빡여 주세요");
    hud->finish(true);
    const TaskHandle pendingHide = *hud->hideTask().get();
    env.runtime.ui.advance(300ms);

    hud->showScanning();
    EXPECT_EQ(hud->phase().get(), Phase::scanning);
    EXPECT_EQ(hud->scanningHint().get(), std::nullopt);
    EXPECT_TRUE(pendingHide.isCancelled());
    // The field keeps the cancelled task until it is replaced or cleared.
    EXPECT_TRUE(hud->hideTask().get() == std::optional<TaskHandle>(pendingHide));

    // Five seconds pass without a hide, so the cancelled task never fires.
    env.runtime.ui.advance(5s);
    EXPECT_EQ(hud->phase().get(), Phase::scanning);
    EXPECT_TRUE(shows());
    EXPECT_EQ(panel().ordersOut(), 0u);
}

// hide() during success takes effect at once. It clears and cancels the pending task and releases
// the power activity.
TEST_F(UnlockHUDTest, HideWhileShowingSuccessHidesAtOnceAndTheLateHideDoesNotTouchTheNextScan) {
    hud->showScanning();
    hud->finish(true);
    const TaskHandle pendingHide = *hud->hideTask().get();
    env.runtime.ui.advance(100ms);

    hud->hide();
    EXPECT_EQ(hud->phase().get(), Phase::hidden);
    EXPECT_FALSE(shows());
    EXPECT_EQ(hud->hideTask().get(), std::nullopt);
    EXPECT_TRUE(pendingHide.isCancelled());
    EXPECT_TRUE(power.held().empty());

    hud->showScanning();  // the next scan, 100 ms into the old 600 ms
    env.runtime.ui.advance(2s);
    EXPECT_EQ(hud->phase().get(), Phase::scanning);
    EXPECT_TRUE(shows());
    // The single order-out is the explicit hide(); the old timer has no effect on the new scan.
    EXPECT_EQ(panel().ordersOut(), 1u);
}

// updateHint() applies only in the scanning phase. A repeated equal hint does not notify. Clearing
// the hint in showScanning() counts as a change.
TEST_F(UnlockHUDTest, UpdateHintOnlyWhileScanningAndNotifiesOnlyOnChange) {
    int notifications = 0;
    Subscription hintWatch = hud->scanningHint().subscribe([&] { ++notifications; });

    hud->updateHint("ignored while hidden");
    EXPECT_EQ(hud->scanningHint().get(), std::nullopt);

    hud->showScanning();
    hud->updateHint("눈을 한 번 깜빡여 주세요");
    hud->updateHint("눈을 한 번 깜빡여 주세요");
    EXPECT_EQ(hud->scanningHint().get(), std::optional<std::string>("눈을 한 번 깜빡여 주세요"));
    EXPECT_EQ(notifications, 1);

    hud->finish(true);
    hud->updateHint("ignored in success");
    EXPECT_EQ(hud->scanningHint().get(), std::optional<std::string>("눈을 한 번 깜빡여 주세요"));
    EXPECT_EQ(notifications, 1);

    hud->showScanning();  // clears the hint
    EXPECT_EQ(hud->scanningHint().get(), std::nullopt);
    EXPECT_EQ(notifications, 2);
}

// Seven calls yield four phase notifications, because repeats are dropped. The window notifies
// once, when the panel is made.
TEST_F(UnlockHUDTest, PhaseAndWindowNotifyOnlyOnRealChanges) {
    std::vector<Phase> phases;
    int windowNotifications = 0;
    Subscription phaseWatch = hud->phase().subscribe([&] { phases.push_back(hud->phase().get()); });
    Subscription windowWatch = hud->window().subscribe([&] { ++windowNotifications; });

    hud->showScanning();
    hud->showScanning();
    hud->finish(false);
    hud->finish(false);
    hud->hide();
    hud->hide();
    hud->showScanning();

    EXPECT_EQ(phases, (std::vector<Phase>{Phase::scanning, Phase::failure, Phase::hidden, Phase::scanning}));
    EXPECT_EQ(windowNotifications, 1);
}

// prepareWindow() makes the panel hidden at the creation frame. Three scan cycles and a second
// prepareWindow() reuse that same panel, ordering it front and out once per cycle.
TEST_F(UnlockHUDTest, ThePanelIsMadeOnceAndReused) {
    hud->prepareWindow();
    ASSERT_EQ(panels.hudWindows().size(), 1u);
    EXPECT_FALSE(shows());  // prepared ahead of the first scan, not shown
    EXPECT_EQ(panel().frame(), (ScreenRect{0, 0, 280, 56}));
    const OverlayPanel* made = hud->window().get().get();

    for (int scan = 0; scan < 3; ++scan) {
        hud->showScanning();
        // Alternates success and failure. Two seconds is longer than either delay, so each cycle
        // ends hidden.
        hud->finish(scan % 2 == 0);
        env.runtime.ui.advance(2s);
        EXPECT_EQ(hud->phase().get(), Phase::hidden);
    }
    hud->prepareWindow();
    EXPECT_EQ(panels.hudWindows().size(), 1u);
    EXPECT_EQ(hud->window().get().get(), made);
    EXPECT_EQ(panel().ordersFront(), 3u);
    EXPECT_EQ(panel().ordersOut(), 3u);
}

// The activity begins on the first show with fixed options and reason, and its token is kept in
// activity(). Later shows and a finish begin no other. hide() ends it once, and a second hide()
// ends nothing. The next show begins a new one.
TEST_F(UnlockHUDTest, ThePowerActivityIsHeldFromTheFirstShowUntilHide) {
    hud->showScanning();
    ASSERT_EQ(power.held().size(), 1u);
    EXPECT_EQ(power.held()[0].options, 0xFF00EFFFFFull);
    EXPECT_EQ(power.held()[0].reason, "Face unlock scan in progress");
    EXPECT_EQ(hud->activity().get(), std::optional<PowerActivityToken>(power.held()[0].token));

    hud->showScanning();
    hud->finish(true);
    hud->showScanning();
    EXPECT_EQ(power.begun(), 1u);

    hud->hide();
    EXPECT_TRUE(power.held().empty());
    EXPECT_EQ(power.ends(), 1u);
    hud->hide();
    EXPECT_EQ(power.ends(), 1u);

    hud->showScanning();
    EXPECT_EQ(power.begun(), 2u);
    EXPECT_EQ(power.held().size(), 1u);
}

// While the screen reads as unlocked, neither a missing nor an installed layer is touched, and
// nothing is logged.
TEST_F(UnlockHUDTest, WithTheScreenUnlockedTheLayerIsNeverTouchedAndNothingIsLogged) {
    hud->showScanning();  // no layer
    hud->hide();
    FakeLockScreenLayer present;
    useLayer(&present);
    hud->showScanning();
    hud->finish(true);
    env.runtime.ui.advance(1s);
    EXPECT_TRUE(present.calls().empty());
    EXPECT_FALSE(hud->isDelegatedToLockScreen().get());
    EXPECT_TRUE(env.log.messages().empty());
}

// Locked with no layer installed: the panel shows normally, and the unavailable line appears only
// once over three shows.
TEST_F(UnlockHUDTest, OverALockedScreenWithoutTheLayerTheLineIsLoggedOnceAndThePanelShowsNormally) {
    screenLocked = true;
    for (int scan = 0; scan < 2; ++scan) {
        hud->showScanning();
        EXPECT_TRUE(shows());
        hud->finish(false);
        // 1200 ms is the failure delay, so each round ends hidden before the next show.
        env.runtime.ui.advance(1200ms);
    }
    hud->showScanning();
    EXPECT_EQ(env.log.messages(), std::vector<std::string>{unavailableLine});
    EXPECT_TRUE(hud->loggedLockScreenLayerState().get());
    EXPECT_FALSE(hud->isDelegatedToLockScreen().get());
}

// Locked with a layer installed: the panel is added once on the first show and removed when the
// automatic hide runs. Nothing is logged.
TEST_F(UnlockHUDTest, OverALockedScreenThePanelIsHandedToTheLayerOnceAndTakenBackOnHide) {
    FakeLockScreenLayer layer;
    useLayer(&layer);
    screenLocked = true;

    hud->showScanning();
    hud->showScanning();  // already in the layer: not added again
    const OverlayPanel* made = hud->window().get().get();
    EXPECT_EQ(layer.calls(), (std::vector<FakeLockScreenLayer::Call>{{LayerOp::add, made}}));
    EXPECT_TRUE(hud->isDelegatedToLockScreen().get());
    EXPECT_TRUE(shows());

    hud->finish(true);
    env.runtime.ui.advance(600ms);
    EXPECT_EQ(layer.calls(),
              (std::vector<FakeLockScreenLayer::Call>{{LayerOp::add, made}, {LayerOp::remove, made}}));
    EXPECT_FALSE(hud->isDelegatedToLockScreen().get());
    EXPECT_FALSE(shows());
    EXPECT_TRUE(env.log.messages().empty());
}

// Delegation is decided only in showScanning(). Locking, updating the hint and finishing leave the
// layer alone; the next show adds the panel.
TEST_F(UnlockHUDTest, LockingWhileTheIndicatorShowsMovesItOnlyAtTheNextShow) {
    FakeLockScreenLayer layer;
    useLayer(&layer);
    hud->showScanning();
    screenLocked = true;
    hud->updateHint("눈을 한 번 깜빡여 주세요");
    hud->finish(false);
    EXPECT_TRUE(layer.calls().empty());

    hud->showScanning();
    EXPECT_EQ(layer.calls().size(), 1u);
    EXPECT_TRUE(hud->isDelegatedToLockScreen().get());
}

// Once the HUD is gone, a second of virtual time leaves no timer pending and records no end of the
// power activity.
TEST_F(UnlockHUDTest, APendingHideOfAnIndicatorThatIsGoneDoesNothing) {
    hud->showScanning();
    hud->finish(true);
    hud.reset();
    env.runtime.ui.advance(1s);
    EXPECT_EQ(env.runtime.ui.pendingTimers(), 0u);
    EXPECT_EQ(power.ends(), 0u);
}

// The shared indicator lives for the rest of the test program, so what it is
// made from must too.
TEST(UnlockHUDSharedTest, OneIndicatorMadeFromTheInstalledServicesAskingTheSessionWhetherItIsLocked) {
    // env is local, while the fakes are static because the shared HUD keeps using them after this
    // test.
    testing::TestEnvironment env;
    static FakeOverlayPanelFactory panels;
    static FakePowerActivity power;
    static testing::FakeSessionEvents session;
    testing::ScopedPlatformServices scope(
        env.services().setOverlayPanels(panels).setPowerActivity(power).setSessionEvents(session));

    // shared() returns the same instance on every call. With the session locked, a show makes one
    // panel, holds the activity, queries the installed session, and logs the unavailable line.
    UnlockHUD& hud = UnlockHUD::shared();
    EXPECT_EQ(&UnlockHUD::shared(), &hud);
    session.setScreenLocked(true);
    hud.showScanning();
    EXPECT_EQ(panels.hudWindows().size(), 1u);
    EXPECT_EQ(power.held().size(), 1u);
    EXPECT_GE(session.queries(), 1u);
    EXPECT_EQ(env.log.messages(), std::vector<std::string>{unavailableLine});
    hud.hide();
    EXPECT_TRUE(power.held().empty());
}

}  // namespace
}  // namespace orvanta
