// The text styles of Orvanta's windows: one font size and weight per role
// (headline, caption, …) and the three levels of label colour, so that every
// window sets its texts the same way.
//
//   QLabel* title = new QLabel(QString::fromUtf8("로그인 비밀번호"));
//   applyTextStyle(*title, TextStyle::headline);
//   applyTextStyle(*note, TextStyle::caption, LabelLevel::secondary);
//   applyTextStyle(*code, TextStyle::caption2, LabelLevel::tertiary, Typeface::monospaced);
//
// Sizes are in pixels of the window's logical coordinates.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

namespace orvanta {

enum class TextStyle {
    title2,    // 17, bold
    headline,  // 13, semibold
    body,      // 13
    callout,   // 12
    caption,   // 11
    caption2,  // 10
};

enum class LabelLevel {
    primary,    // the window's text colour
    secondary,  // half as strong
    tertiary,   // a quarter as strong
};

enum class Typeface { proportional, monospaced };

// The error red of the windows.
inline const QColor errorRed(255, 59, 48);

// The font of `style`, based on `base` (the widget's own font).
QFont textFont(TextStyle style, const QFont& base, Typeface typeface = Typeface::proportional);
// The colour of `level` over the palette's window text.
QColor labelColour(LabelLevel level, const QPalette& palette);
// Sets the widget's font and, in its palette, the text colour.
void applyTextStyle(QWidget& widget, TextStyle style, LabelLevel level = LabelLevel::primary,
                    Typeface typeface = Typeface::proportional);
// Gives the widget's text the colour `colour`.
void setTextColour(QWidget& widget, const QColor& colour);

}  // namespace orvanta
