// The test program's entry: one QApplication on Qt's offscreen platform (no
// display needed), then every test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
