// Rendering windows into PNG files, and counting their pixels.
#include "window_renders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QPainter>
#include <QPalette>

namespace orvanta::testing {

QImage renderWindow(QWidget& window) {
    // The image holds renderScale times the logical size. Its device pixel ratio makes render draw
    // in logical coordinates.
    QImage image(window.size() * renderScale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(renderScale);
    // The fill gives pixels the widget leaves unpainted the window colour, not undefined contents.
    image.fill(window.palette().color(QPalette::Window));
    window.render(&image);
    return image;
}

void writeRender(const QImage& image, const std::string& name) {
    const std::filesystem::path folder(ORVANTA_UI_RENDER_DIR);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".png");
    // A failed ASSERT here fails the current test but returns only from this function.
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()))) << file;
}

int countPixels(const QImage& image, const std::function<bool(const QColor&)>& matches, QRect area) {
    // A null area means the whole image. Intersecting keeps pixelColor inside the image, and
    // bottom and right are inclusive.
    if (area.isNull()) area = image.rect();
    area = area.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (matches(image.pixelColor(x, y))) ++count;
        }
    }
    return count;
}

QRect renderedArea(const QWidget& widget, const QWidget& window) {
    // The widget's origin is mapped into the window, then scaled to match renderWindow's pixels.
    const QRect logical(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    return QRect(logical.topLeft() * renderScale, logical.size() * renderScale);
}

// These are fixed channel and lightness thresholds over the rendered colours.
bool isErrorRed(const QColor& c) { return c.red() > 180 && c.green() < 140 && c.blue() < 140; }
bool isInk(const QColor& c) { return c.lightness() < 170; }

}  // namespace orvanta::testing
