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
    static QApplication application(argc, argv);
}

}  // namespace orvanta::testing
