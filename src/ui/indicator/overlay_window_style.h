// How every overlay panel behaves as a window: frameless, above ordinary
// windows, never focused or activated, and transparent to the mouse.
//
//   auto window = std::make_unique<QWidget>();
//   applyOverlayWindowStyle(*window);
#pragma once

#include <QWidget>

namespace orvanta {

// The window flags of an overlay panel.
inline constexpr Qt::WindowFlags overlayWindowFlags = Qt::Tool | Qt::FramelessWindowHint |
                                                      Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                                                      Qt::WindowTransparentForInput;

// Gives `window` the flags above and shows it without activating it.
void applyOverlayWindowStyle(QWidget& window);

}  // namespace orvanta
