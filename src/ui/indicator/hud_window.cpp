// The scan indicator's transparent panel.
#include "ui/indicator/hud_window.h"

#include <QVBoxLayout>

#include "ui/indicator/overlay_window_style.h"

namespace orvanta {

HUDWindow::HUDWindow(const QRect& contentRect) {
    applyOverlayWindowStyle(*this);
    // Not opaque and without a background of its own: only the view's pill shows.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setGeometry(contentRect);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void HUDWindow::setContentView(QWidget* view) { layout()->addWidget(view); }

}  // namespace orvanta
