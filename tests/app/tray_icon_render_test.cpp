// The tray icon's image: the template's shapes in the palette's text colour
// over a halo of its window colour, drawn at the opacity of the rule; one
// PNG per opacity is written into renders/ of this build folder.
#include "app/tray_icon.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPalette>

#include <algorithm>
#include <cmath>

#include "offscreen_application.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

QImage templateIcon() { return QImage(ORVANTA_RESOURCE_DIR "/MenuBarIcon.png"); }

int maximumAlpha(const QImage& image) {
    int result = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) result = std::max(result, qAlpha(image.pixel(x, y)));
    }
    return result;
}

TEST(TrayIconRenderTest, DrawsTheTemplateAtTheOpacity) {
    testing::ensureOffscreenApplication();
    const QImage shape = templateIcon();
    ASSERT_FALSE(shape.isNull());
    QPalette palette;
    palette.setColor(QPalette::WindowText, QColor(20, 20, 20));
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    QDir().mkpath(ORVANTA_APP_RENDER_DIR);

    for (double opacity : {1.0, 0.55}) {
        SCOPED_TRACE(opacity);
        const QImage icon = TrayIcon::render(shape, opacity, palette);
        ASSERT_EQ(icon.size(), shape.size());
        EXPECT_NEAR(maximumAlpha(icon), std::lround(255 * opacity), 1);
        icon.save(QString(ORVANTA_APP_RENDER_DIR "/tray_icon_%1.png").arg(opacity));

        // Where the template is solid the icon shows the text colour; just
        // outside a shape, the halo's window colour.
        int shapes = 0, halos = 0;
        for (int y = 0; y < shape.height(); ++y) {
            for (int x = 0; x < shape.width(); ++x) {
                const QColor pixel = icon.pixelColor(x, y);
                if (qAlpha(shape.pixel(x, y)) == 255) {
                    ++shapes;
                    EXPECT_LT(pixel.red(), 40);
                } else if (qAlpha(shape.pixel(x, y)) == 0 && pixel.alpha() > 0) {
                    ++halos;
                    EXPECT_GT(pixel.red(), 200);
                }
            }
        }
        EXPECT_GT(shapes, 50);
        EXPECT_GT(halos, 50);
    }
}

TEST(TrayIconRenderTest, TheIconFollowsSetOpacity) {
    testing::ensureOffscreenApplication();
    testing::TestEnvironment env;
    TrayIcon tray(templateIcon(), nullptr);
    EXPECT_EQ(maximumAlpha(tray.renderedIcon()), 255);
    tray.setOpacity(0.55);
    EXPECT_DOUBLE_EQ(tray.opacity(), 0.55);
    EXPECT_NEAR(maximumAlpha(tray.renderedIcon()), 140, 1);
    tray.setOpacity(1.0);
    EXPECT_EQ(maximumAlpha(tray.renderedIcon()), 255);
}

}  // namespace
}  // namespace orvanta
