// An OverlayPanel that is a Qt top-level window (a HUDWindow or a FlashWindow).
//
//   QtOverlayPanel panel(std::make_unique<FlashWindow>(rect));
//   panel.orderFrontRegardless();          // show() and raise(), without activating
//
// The panel owns its window; geometry is in Qt's logical pixels of the
// virtual desktop, as the seam has it.
#pragma once

#include <memory>

#include <QWidget>

#include "platform/ui/overlay_panel.h"

namespace orvanta {

class QtOverlayPanel final : public OverlayPanel {
public:
    explicit QtOverlayPanel(std::unique_ptr<QWidget> window);

    ScreenRect frame() const override;
    void setFrameOrigin(double x, double y) override;
    void setFrame(const ScreenRect& frame) override;
    void orderFrontRegardless() override;
    void orderOut() override;

    QWidget& window() const { return *window_; }

private:
    std::unique_ptr<QWidget> window_;
};

// The Qt rectangle of a ScreenRect (rounded to whole logical pixels), and back.
QRect toQRect(const ScreenRect& rect);
ScreenRect toScreenRect(const QRect& rect);

}  // namespace orvanta
