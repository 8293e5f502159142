// The flash probe's white panel.
#include "ui/indicator/flash_window.h"

#include <QPalette>

#include "ui/indicator/overlay_window_style.h"

namespace orvanta {

// The shared overlay style comes first; the auto-filled white palette background is then all the
// panel paints.
FlashWindow::FlashWindow(const QRect& contentRect) {
    applyOverlayWindowStyle(*this);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    setGeometry(contentRect);
}

}  // namespace orvanta
