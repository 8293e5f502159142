// The test program's QApplication on the offscreen platform.
#include "offscreen_application.h"

#include <QApplication>
#include <QByteArray>

namespace orvanta::testing {

void ensureOffscreenApplication() {
    if (QApplication::instance() != nullptr) return;
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit, Qt's own statics (the input devices that
    // QTest's key and mouse events create) may already be gone, and tearing
    // the application down after them crashes the finished program.
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

}  // namespace orvanta::testing
