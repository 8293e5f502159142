// The overlay panels as Qt windows, driven by the real indicator and flash
// controllers: where they appear on the primary screen, that they are
// frameless, on top, never focused and click-through, and that each is made
// once and only ordered in and out.
#include "ui/seams/qt_overlay_panel_factory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "offscreen_application.h"
#include "platform/core/platform_services.h"
#include "support/fakes/fake_power_activity.h"
#include "support/test_environment.h"
#include "ui/indicator/flash_window.h"
#include "ui/indicator/hud_window.h"
#include "ui/seams/qt_overlay_panel.h"
#include "unlock/flash_probe.h"
#include "unlock/unlock_hud.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

// The dynamic_cast is on a reference, so a panel that is not a QtOverlayPanel throws std::bad_cast
// and fails the test instead of yielding null.
QWidget& windowOf(const OverlayPanel* panel) {
    return dynamic_cast<const QtOverlayPanel&>(*panel).window();
}

// env is declared first and so destroyed last. power is a reference into env, so it is only valid
// while env lives.
class QtOverlayPanelsTest : public ::testing::Test {
protected:
    QtOverlayPanelsTest() { testing::ensureOffscreenApplication(); }

    testing::TestEnvironment env;  // first: it must outlive the rest
    // The factory is given an icon path under ORVANTA_RESOURCE_DIR.
    QtOverlayPanelFactory panels{std::filesystem::path(ORVANTA_RESOURCE_DIR) / "MenuBarIcon.png"};
    testing::FakePowerActivity& power = env.powerActivity;
};

// WindowType_Mask isolates the window type, which must be Tool. Each hint is checked on its own,
// so a failure prints the missing flag in hex. The window must not delete itself on close, because
// it is hidden and shown again.
void expectOverlayWindow(const QWidget& window) {
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(window.isWindow());
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    for (Qt::WindowType flag : {Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus,
                                Qt::WindowTransparentForInput}) {
        EXPECT_TRUE(flags.testFlag(flag)) << "flag 0x" << std::hex << static_cast<int>(flag);
    }
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(window.testAttribute(Qt::WA_DeleteOnClose));
}

TEST_F(QtOverlayPanelsTest, TheMainScreenIsThePrimaryScreen) {
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    // The primary screen's geometry is compared after conversion with toScreenRect.
    EXPECT_EQ(panels.mainScreenFrame(), toScreenRect(primary));
}

TEST_F(QtOverlayPanelsTest, TheIndicatorShowsAt280By56FortyPixelsBelowTheTopCentreAndNeverTakesFocus) {
    auto hud = UnlockHUD::create(panels, power, [] { return false; });
    hud->showScanning();

    QWidget& window = windowOf(hud->window().get().get());
    ASSERT_NE(dynamic_cast<HUDWindow*>(&window), nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The box is centred by taking half of 280 from the screen's middle. For a screen at x 0 that
    // is 1920 wide: 960 - 140 = 820.
    EXPECT_EQ(window.geometry(), QRect(screen.x() + screen.width() / 2 - 140, screen.top() + 40, 280, 56));
    EXPECT_TRUE(window.isVisible());
    expectOverlayWindow(window);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    // Showing the panel leaves no active window and no focused widget.
    EXPECT_EQ(QApplication::activeWindow(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);

    hud->finish(true);
    // After finish(true), 600ms of virtual time is enough for the indicator to be hidden.
    env.runtime.ui.advance(600ms);
    EXPECT_FALSE(window.isVisible());

    hud->showScanning();
    // The panel is made once: showing again reuses the same QWidget.
    EXPECT_EQ(&windowOf(hud->window().get().get()), &window);  // the same window again
    EXPECT_TRUE(window.isVisible());
}

TEST_F(QtOverlayPanelsTest, TheFlashCoversThePrimaryScreenInWhiteForAFifteenthOfASecond) {
    auto probe = FlashProbe::create(panels, [] { return false; });
    probe->fire();

    QWidget& window = windowOf(probe->window());
    ASSERT_NE(dynamic_cast<FlashWindow*>(&window), nullptr);
    EXPECT_EQ(window.geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_TRUE(window.isVisible());
    expectOverlayWindow(window);
    EXPECT_EQ(QApplication::activeWindow(), nullptr);

    // After 150ms of virtual time, the flash is hidden.
    env.runtime.ui.advance(150ms);
    EXPECT_FALSE(window.isVisible());
    probe->fire();
    EXPECT_EQ(&windowOf(probe->window()), &window);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(QtOverlayPanelsTest, APanelKeepsTheFrameItIsGiven) {
    // The panel is built directly from a FlashWindow, with no factory.
    QtOverlayPanel panel(std::make_unique<FlashWindow>(QRect(0, 0, 1440, 900)));
    EXPECT_EQ(panel.frame(), (ScreenRect{0, 0, 1440, 900}));
    panel.setFrame(ScreenRect{100, 50, 640, 480});
    EXPECT_EQ(panel.frame(), (ScreenRect{100, 50, 640, 480}));
    // Only the origin moves; the 640 by 480 size set before is kept.
    panel.setFrameOrigin(10, 20);
    EXPECT_EQ(panel.frame(), (ScreenRect{10, 20, 640, 480}));
    panel.orderFrontRegardless();
    EXPECT_TRUE(panel.window().isVisible());
    panel.orderOut();
    EXPECT_FALSE(panel.window().isVisible());
}

}  // namespace
}  // namespace orvanta
