// The panel's colours and fonts, in one place.
//
// Light-appearance shades of the system colours the panel names (dark grey,
// orange, green, the accent, red, the secondary and tertiary text styles and
// the faint fill of a card), and the text styles by their role, sized in
// logical pixels.
//
//   label->setFont(PanelPalette::font(PanelPalette::Text::callout));
//   QColor ring = PanelPalette::tint(PanelTint::green);
#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QString;
class QWidget;

#include "menubar/panel_status.h"

namespace orvanta::PanelPalette {

QColor darkGray();
QColor orange();
QColor green();
QColor accent();
QColor red();
QColor primaryText();
QColor secondaryText();
QColor tertiaryText();
QColor quaternaryFill();
QColor background();

QColor tint(PanelTint tint);
QColor withOpacity(QColor colour, double opacity);

// Paints the widget's own background in the panel's background colour, with
// its text in the primary text colour: for the panel and each window.
void paintBackground(QWidget& widget);

enum class Text { title2, body, callout, caption, caption2 };
QFont font(Text role, QFont::Weight weight = QFont::Normal, bool monospaced = false);

// A label of plain text (never read as markup) in `font` and `colour`.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);
// The same, wrapping onto as many lines as it needs, set at the top left.
QLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);

}  // namespace orvanta::PanelPalette
