// Renders the scan indicator's panel in each state (and the flash panel) on
// the offscreen platform, driven by the real controllers, writes each render
// as a PNG into renders/ of the build folder, and checks what the pixels
// must show: a centred dark capsule, the white icon and label, the blue
// success disc, the red failure disc, nothing at all while hidden.
#include "ui/indicator/hud_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <QAnimationDriver>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include "offscreen_application.h"
#include "platform/core/platform_services.h"
#include "support/fakes/fake_power_activity.h"
#include "support/test_environment.h"
#include "ui/seams/qt_overlay_panel.h"
#include "ui/seams/qt_overlay_panel_factory.h"
#include "unlock/flash_probe.h"
#include "unlock/unlock_hud.h"
#include "window_renders.h"

namespace orvanta {
namespace {

using testing::countPixels;
using testing::renderScale;

QImage render(QWidget& window) {
    QImage image(window.size() * renderScale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(renderScale);
    image.fill(Qt::transparent);
    window.render(&image);
    return image;
}

// Writes `image` over a dark lock-screen-like backdrop, for a person to look at.
void writeForLooking(const QImage& image, const std::string& name) {
    const std::filesystem::path folder(ORVANTA_UI_RENDER_DIR);
    std::filesystem::create_directories(folder);
    QImage shown(image.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&shown);
    QLinearGradient backdrop(0, 0, 0, shown.height());
    backdrop.setColorAt(0, QColor(58, 74, 104));
    backdrop.setColorAt(1, QColor(120, 92, 110));
    painter.fillRect(shown.rect(), backdrop);
    QImage pixels = image;
    pixels.setDevicePixelRatio(1);  // pixel for pixel
    painter.drawImage(0, 0, pixels);
    painter.end();
    const std::filesystem::path file = folder / (name + ".png");
    ASSERT_TRUE(shown.save(QString::fromStdString(file.string()))) << file;
}

bool isBlue(const QColor& c) { return c.alpha() == 255 && c.blue() > 200 && c.red() < 60 && c.green() < 160; }
bool isRed(const QColor& c) { return c.alpha() == 255 && c.red() > 200 && c.green() < 100 && c.blue() < 100; }
bool isWhite(const QColor& c) { return c.alpha() > 240 && c.red() > 235 && c.green() > 235 && c.blue() > 235; }
bool isCapsule(const QColor& c) {
    return c.alpha() == 255 && std::abs(c.red() - 20) <= 2 && std::abs(c.green() - 20) <= 2 &&
           std::abs(c.blue() - 20) <= 2;
}
bool isPainted(const QColor& c) { return c.alpha() > 0; }

// The painted span of the middle row: the capsule's left and right ends.
struct Span {
    int left = -1;
    int right = -1;
    int width() const { return right - left + 1; }
};

Span middleRow(const QImage& image) {
    Span span;
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        if (!isPainted(image.pixelColor(x, y))) continue;
        if (span.left < 0) span.left = x;
        span.right = x;
    }
    return span;
}

class HUDViewRenderTest : public ::testing::Test {
protected:
    HUDViewRenderTest() { testing::ensureOffscreenApplication(); }

    QWidget& window() { return dynamic_cast<const QtOverlayPanel&>(*hud->window().get()).window(); }

    // The panel as it looks once the change of phase has played: Qt's clock
    // moved on by one whole pulse (1.6 s), longer than the spring (0.7 s) and
    // the pulse's return to rest (0.35 s), so a pulsing pill is back at its size.
    QImage settled() {
        animations.advanceBy(1600);
        return render(window());
    }

    void expectCentredCapsule(const QImage& image) {
        const Span span = middleRow(image);
        ASSERT_GE(span.left, 0) << "nothing painted";
        EXPECT_NEAR(span.left, image.width() - 1 - span.right, 2) << "the pill is not centred";
        EXPECT_GT(countPixels(image, isCapsule), 2000);
        EXPECT_FALSE(isPainted(image.pixelColor(0, 0)));  // the panel itself is transparent
    }

    // Qt's animations (the view's spring and pulse) on a clock of the test's
    // own: they move only when the test advances it.
    class SteppedAnimationDriver final : public QAnimationDriver {
    public:
        // The application first: the driver belongs to its thread's animation timer.
        SteppedAnimationDriver() {
            testing::ensureOffscreenApplication();
            install();
        }
        ~SteppedAnimationDriver() override { uninstall(); }
        // Lets Qt start the timer of animations just started (it does so on the
        // event loop's next turns, and takes its first tick as the start), then
        // moves the clock on.
        void advanceBy(qint64 milliseconds) {
            QCoreApplication::processEvents();
            advance();
            QCoreApplication::processEvents();
            elapsed_ += milliseconds;
            advance();
        }
        // Time since the driver started, as Qt's own driver counts it.
        qint64 elapsed() const override { return elapsed_; }

    protected:
        void start() override {
            elapsed_ = 0;
            QAnimationDriver::start();
        }

    private:
        qint64 elapsed_ = 0;
    };

    testing::TestEnvironment env;  // first: it must outlive the rest
    SteppedAnimationDriver animations;
    QtOverlayPanelFactory panels{std::filesystem::path(ORVANTA_RESOURCE_DIR) / "MenuBarIcon.png"};
    testing::FakePowerActivity& power = env.powerActivity;
    std::shared_ptr<UnlockHUD> hud = UnlockHUD::create(panels, power, [] { return false; });
};

TEST_F(HUDViewRenderTest, ScanningShowsTheWhiteIconAndTheDefaultLabelOnACentredCapsule) {
    hud->showScanning();
    const QImage image = settled();
    writeForLooking(image, "hud-scanning");

    expectCentredCapsule(image);
    EXPECT_EQ(countPixels(image, isBlue), 0);
    EXPECT_EQ(countPixels(image, isRed), 0);
    // The icon: white, in the 22 × 22 square 18 from the pill's left end.
    const Span span = middleRow(image);
    const QRect iconArea(span.left + 18 * renderScale, image.height() / 2 - 11 * renderScale, 22 * renderScale, 22 * renderScale);
    EXPECT_GT(countPixels(image, isWhite, iconArea), 60);
    // The label: white, right of the icon.
    const QRect labelArea(iconArea.right() + 10 * renderScale, iconArea.top(), span.right - iconArea.right() - 10 * renderScale,
                          iconArea.height());
    EXPECT_GT(countPixels(image, isWhite, labelArea), 100);
}

TEST_F(HUDViewRenderTest, ScanningWithAHintShowsTheHintInAWiderPill) {
    hud->showScanning();
    const int defaultWidth = middleRow(settled()).width();

    hud->updateHint("눈을 한 번 깜빡여 주세요");
    const QImage image = settled();
    writeForLooking(image, "hud-scanning-hint");

    expectCentredCapsule(image);
    EXPECT_GT(middleRow(image).width(), defaultWidth);
    EXPECT_LE(middleRow(image).width(), 280 * renderScale);
}

TEST_F(HUDViewRenderTest, SuccessShowsAWhiteCheckOnABlueDisc) {
    hud->showScanning();
    hud->finish(true);
    const QImage image = settled();
    writeForLooking(image, "hud-success");

    expectCentredCapsule(image);
    EXPECT_GT(countPixels(image, isBlue), 800);
    EXPECT_EQ(countPixels(image, isRed), 0);
    // The check mark crosses the disc: white pixels inside the disc's square.
    const Span span = middleRow(image);
    const QRect disc(span.left + 18 * renderScale, image.height() / 2 - 11 * renderScale, 22 * renderScale, 22 * renderScale);
    EXPECT_GT(countPixels(image, isWhite, disc), 40);
}

TEST_F(HUDViewRenderTest, FailureShowsAWhiteCrossOnARedDisc) {
    hud->showScanning();
    hud->finish(false);
    const QImage image = settled();
    writeForLooking(image, "hud-failure");

    expectCentredCapsule(image);
    EXPECT_GT(countPixels(image, isRed), 800);
    EXPECT_EQ(countPixels(image, isBlue), 0);
}

TEST_F(HUDViewRenderTest, HiddenDrawsNothingAndAShowStartsFromHidden) {
    hud->prepareWindow();  // as the coordinator does ahead of the first scan
    EXPECT_EQ(countPixels(render(window()), isPainted), 0);
    hud->showScanning();
    // The change of phase has not played yet: the pill is still at its hidden look.
    EXPECT_EQ(countPixels(render(window()), isPainted), 0);
    EXPECT_GT(countPixels(settled(), isPainted), 0);

    hud->finish(true);
    settled();
    hud->hide();
    EXPECT_EQ(countPixels(settled(), isPainted), 0);
}

TEST_F(HUDViewRenderTest, TheFlashPanelIsWhiteAllOver) {
    auto probe = FlashProbe::create(panels, [] { return false; });
    probe->fire();
    QWidget& flash = dynamic_cast<const QtOverlayPanel&>(*probe->window()).window();
    const QImage image = flash.grab().toImage();
    writeForLooking(image, "flash");
    EXPECT_EQ(image.size(), flash.size() * image.devicePixelRatio());
    EXPECT_EQ(countPixels(image, isWhite), image.width() * image.height());
}

}  // namespace
}  // namespace orvanta
