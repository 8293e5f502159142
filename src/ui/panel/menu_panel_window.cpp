// The panel's popup window: its size, and its place beside the tray icon.
#include "ui/panel/menu_panel_window.h"

#include <algorithm>
#include <cmath>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/panel/menu_panel_view.h"

namespace orvanta {

namespace {

// Space between the icon and the window.
constexpr int gap = 4;

}  // namespace

// Qt::Popup makes the window close on a click outside it. The window takes the size the panel
// measured before it had a window to resize; a zero size leaves the default size.
MenuPanelWindow::MenuPanelWindow(MenuPanelView* panel, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), panel_(panel) {
    setObjectName("menuPanelWindow");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(panel_);
    const ContentSize measured = panel_->panelSize();
    if (measured.width > 0 && measured.height > 0) {
        resize(static_cast<int>(std::lround(measured.width)), static_cast<int>(std::lround(measured.height)));
    }
}

// Always reports the current size, so the optional is never empty here.
std::optional<ContentSize> MenuPanelWindow::contentViewSize() const {
    return ContentSize{static_cast<double>(width()), static_cast<double>(height())};
}

// Resizes, and when shown, places the window again for the same icon, so a panel that grows stays
// on screen and on its side of the icon.
void MenuPanelWindow::setContentSize(ContentSize size) {
    resize(static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)));
    if (isVisible() && !iconArea_.isNull()) {
        if (const QScreen* screen = QGuiApplication::screenAt(iconArea_.center())) {
            move(placement(iconArea_, screen->availableGeometry()));
        }
    }
}

QPoint MenuPanelWindow::placement(const QRect& iconArea, const QRect& screen) const {
    const QSize size = this->size();
    int x = iconArea.x() + iconArea.width() / 2 - size.width() / 2;
    // std::max keeps the upper bound at least the lower one, as std::clamp needs, when the window
    // is wider than the screen. For an icon centred at x 1010, a 340-wide window starts at 840.
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    const bool iconInBottomHalf = iconArea.center().y() > screen.center().y();
    // The window goes above an icon in the lower half of the screen and below one in the upper
    // half, with a gap of 4.
    int y = iconInBottomHalf ? iconArea.top() - gap - size.height() : iconArea.bottom() + 1 + gap;
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

void MenuPanelWindow::popUp(const QRect& iconArea) {
    QScreen* screen = iconArea.isNull() ? QGuiApplication::screenAt(QCursor::pos()) : QGuiApplication::screenAt(iconArea.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    const QRect free = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // An empty area becomes a 1 × 1 point at the free area's top right.
    iconArea_ = iconArea.isNull() ? QRect(free.right() - 1, free.top(), 1, 1) : iconArea;
    // The status as of now (it reads the time), measured before it is placed.
    panel_->rebuildNow();
    move(placement(iconArea_, free));
    show();
    raise();
    activateWindow();
}

}  // namespace orvanta
