// QtAppActivation: raising Orvanta's last used window.
#include "app/qt_app_activation.h"

#include <QApplication>
#include <QWidget>

#include "runtime/thread_checks.h"

namespace orvanta {

void QtAppActivation::activateIgnoringOtherApps() {
    ORVANTA_ASSERT_MAIN_THREAD();
    // Counted even when no window turns out to be raised.
    ++activations_;
    QWidget* window = QApplication::activeWindow();
    if (!window) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        // The loop does not stop at a match, so the last visible, unminimized plain window in Qt's
        // list wins; popups and tool windows are skipped.
        for (QWidget* candidate : windows) {
            if (candidate->isVisible() && !candidate->isMinimized() && candidate->windowType() == Qt::Window) {
                window = candidate;
            }
        }
    }
    // With no such window there is nothing to raise.
    if (!window) return;
    window->raise();
    window->activateWindow();
}

}  // namespace orvanta
