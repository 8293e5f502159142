// Overlay panels as Qt top-level windows.
#include "ui/seams/qt_overlay_panel.h"

#include <cmath>
#include <utility>

namespace orvanta {

namespace {

int whole(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

// Each field is rounded on its own, so the right edge is not rounded as an edge: x 0.6 with width
// 10.6 gives x 1 and width 11, ending at 12 rather than at 11.
QRect toQRect(const ScreenRect& rect) {
    return QRect(whole(rect.x), whole(rect.y), whole(rect.width), whole(rect.height));
}

ScreenRect toScreenRect(const QRect& rect) {
    return ScreenRect{static_cast<double>(rect.x()), static_cast<double>(rect.y()),
                      static_cast<double>(rect.width()), static_cast<double>(rect.height())};
}

QtOverlayPanel::QtOverlayPanel(std::unique_ptr<QWidget> window) : window_(std::move(window)) {}

// QWidget::geometry() excludes the window frame, so this reads back the same rectangle that
// setFrame sets.
ScreenRect QtOverlayPanel::frame() const { return toScreenRect(window_->geometry()); }

void QtOverlayPanel::setFrameOrigin(double x, double y) { window_->move(whole(x), whole(y)); }

void QtOverlayPanel::setFrame(const ScreenRect& frame) { window_->setGeometry(toQRect(frame)); }

void QtOverlayPanel::orderFrontRegardless() {
    window_->show();
    window_->raise();
}

void QtOverlayPanel::orderOut() { window_->hide(); }

}  // namespace orvanta
