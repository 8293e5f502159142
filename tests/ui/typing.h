// Typing any text into a widget as key events, one character at a time
// (QTest::keyClicks knows only ASCII keys, not Hangul or other text).
//
//   typeText(&field, QString::fromUtf8("비밀 pass"));
#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

namespace orvanta::testing {

inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
}

}  // namespace orvanta::testing
