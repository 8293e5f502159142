// Renders of whole windows for the window tests: the widget drawn at twice its
// logical size over its own window background, written as a PNG into
// renders/ of the build folder for a person to look at, and a few pixel
// measures the tests check on them.
//
//   view.show();
//   const QImage image = renderWindow(view);
//   writeRender(image, "password-empty");
//   EXPECT_GT(countPixels(image, isErrorRed, errorArea), 20);
#pragma once

#include <functional>
#include <string>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

namespace orvanta::testing {

inline constexpr int renderScale = 2;

// The widget as a window shows it, at renderScale pixels per logical pixel.
QImage renderWindow(QWidget& window);
// Writes `image` as renders/<name>.png; fails the test when it cannot.
void writeRender(const QImage& image, const std::string& name);
// The pixels of `area` (the whole image when null) that match.
int countPixels(const QImage& image, const std::function<bool(const QColor&)>& matches, QRect area = {});
// `widget`'s rectangle inside `window`, in the render's pixels.
QRect renderedArea(const QWidget& widget, const QWidget& window);

bool isErrorRed(const QColor& colour);
// Clearly darker than a light window background: text and strokes (also
// secondary text, not the faint tertiary).
bool isInk(const QColor& colour);

}  // namespace orvanta::testing
