// The window behaviour the overlay panels share.
#include "ui/indicator/overlay_window_style.h"

namespace orvanta {

void applyOverlayWindowStyle(QWidget& window) {
    window.setWindowFlags(overlayWindowFlags);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setFocusPolicy(Qt::NoFocus);
}

}  // namespace orvanta
