// The panel's shades and text sizes.
#include "ui/widgets/panel_palette.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace orvanta::PanelPalette {

// Every colour is built anew on each call from fixed light-appearance values.
QColor darkGray() { return QColor(85, 85, 85); }
QColor orange() { return QColor(255, 149, 0); }
QColor green() { return QColor(40, 180, 80); }
QColor accent() { return QColor(0, 122, 255); }
QColor red() { return QColor(255, 59, 48); }
QColor primaryText() { return QColor(29, 29, 31); }
// Secondary text is black at alpha 140 of 255, and tertiary text is black at alpha 77.
QColor secondaryText() { return QColor(0, 0, 0, 140); }
QColor tertiaryText() { return QColor(0, 0, 0, 77); }
QColor quaternaryFill() { return QColor(0, 0, 0, 46); }
QColor background() { return QColor(246, 246, 248); }

void paintBackground(QWidget& widget) {
    // Without autoFillBackground, Qt does not paint the Window role behind the widget, and the
    // palette change would show no background.
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, background());
    palette.setColor(QPalette::WindowText, primaryText());
    widget.setPalette(palette);
}

QColor tint(PanelTint tint) {
    switch (tint) {
    case PanelTint::darkGray: return darkGray();
    case PanelTint::orange: return orange();
    case PanelTint::green: return green();
    case PanelTint::accent: return accent();
    }
    // This is reached only for a value outside the enumerators, which falls back to dark grey.
    return darkGray();
}

QColor withOpacity(QColor colour, double opacity) {
    // This multiplies the colour's existing alpha rather than replacing it: opaque orange at 0.08
    // ends near 20 of 255, and secondaryText (alpha 140) at 0.5 ends near 70.
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

QFont font(Text role, QFont::Weight weight, bool monospaced) {
    // The monospaced face is the system fixed font; otherwise it is the application's default
    // font.
    QFont f = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    // 13 is kept for any role the switch does not list.
    int pixels = 13;
    switch (role) {
    case Text::title2: pixels = 20; break;
    case Text::body: pixels = 14; break;
    case Text::callout: pixels = 13; break;
    case Text::caption: pixels = 12; break;
    case Text::caption2: pixels = 11; break;
    }
    // A pixel size replaces any point size of the starting font.
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* shown = new QLabel(text, parent);
    shown->setFont(font);
    QPalette palette = shown->palette();
    // setColor without a colour group sets the colour for the active, inactive and disabled groups
    // alike.
    palette.setColor(QPalette::WindowText, colour);
    shown->setPalette(palette);
    // With PlainText, a text containing "<" is shown as it is and never parsed as rich text.
    shown->setTextFormat(Qt::PlainText);
    return shown;
}

QLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    QLabel* shown = label(text, font, colour, parent);
    shown->setWordWrap(true);
    // Top-left alignment keeps wrapped text at the top when the layout gives the label more height
    // than it needs.
    shown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return shown;
}

}  // namespace orvanta::PanelPalette
