// Fonts and label colours of the text styles.
#include "ui/widgets/text_style.h"

#include <QFontDatabase>

namespace orvanta {

namespace {

// The pixel size and weight of one TextStyle.
struct StyleMeasure {
    int pixelSize;
    QFont::Weight weight;
};

StyleMeasure measureOf(TextStyle style) {
    switch (style) {
    case TextStyle::title2:
        return {17, QFont::Bold};
    case TextStyle::headline:
        return {13, QFont::DemiBold};
    case TextStyle::body:
        return {13, QFont::Normal};
    case TextStyle::callout:
        return {12, QFont::Normal};
    case TextStyle::caption:
        return {11, QFont::Normal};
    case TextStyle::caption2:
        return {10, QFont::Normal};
    }
    // This is reached only for a value outside the enumerators, which falls back to the body
    // measure.
    return {13, QFont::Normal};
}

}  // namespace

QFont textFont(TextStyle style, const QFont& base, Typeface typeface) {
    // Starting from `base` keeps the widget's own family and attributes; only the pixel size and
    // weight are replaced below.
    QFont font = base;
    if (typeface == Typeface::monospaced) {
        // For monospaced text, `base` is discarded entirely in favour of the system fixed font.
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setStyleHint(QFont::Monospace);
        // A monospaced face with Hangul first: with a Latin-only one, the
        // digits that follow a Korean word are drawn from the fallback CJK
        // face, and one line mixes two designs.
        font.setFamilies({QStringLiteral("Noto Sans Mono CJK KR"), font.family()});
    }
    // The size and weight are applied after the face is chosen, so monospaced and proportional
    // text of one style share a size.
    const StyleMeasure measure = measureOf(style);
    font.setPixelSize(measure.pixelSize);
    font.setWeight(measure.weight);
    return font;
}

QColor labelColour(LabelLevel level, const QPalette& palette) {
    // The active group's window text is the base colour, and only its alpha is scaled: opaque
    // black gives alpha 0.5 for secondary and 0.26 for tertiary.
    QColor colour = palette.color(QPalette::Active, QPalette::WindowText);
    switch (level) {
    case LabelLevel::primary:
        break;
    case LabelLevel::secondary:
        colour.setAlphaF(0.5f * colour.alphaF());
        break;
    case LabelLevel::tertiary:
        colour.setAlphaF(0.26f * colour.alphaF());
        break;
    }
    return colour;
}

void setTextColour(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    // All three groups and three roles are set, so the colour holds in an inactive window or a
    // disabled widget, and for widgets that draw with Text or ButtonText rather than WindowText.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::Text, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
    }
    widget.setPalette(palette);
}

void applyTextStyle(QWidget& widget, TextStyle style, LabelLevel level, Typeface typeface) {
    widget.setFont(textFont(style, widget.font(), typeface));
    // Primary text leaves the palette untouched, so the widget keeps the text colour it inherits.
    if (level != LabelLevel::primary) setTextColour(widget, labelColour(level, widget.palette()));
}

}  // namespace orvanta
