// The test program's QApplication on the offscreen platform.
#include "offscreen_application.h"

#include <QApplication>
#include <QByteArray>
#include <QInputDevice>

namespace orvanta::testing {

void ensureOffscreenApplication() {
    if (QApplication::instance() != nullptr) return;
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    // Qt's list of input devices first, so that it is destroyed after the
    // application at exit: the keyboard and mouse that key and mouse events
    // in the tests create belong to the application and leave that list when
    // the application goes.
    (void)QInputDevice::devices();
    static QApplication application(argc, argv);
}

}  // namespace orvanta::testing
