// The app tests' main: one QApplication on Qt's offscreen platform for the
// whole run, destroyed when the tests end, before the program's statics and
// Qt's own go (Qt's per-thread font caches are released with it).
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
