// Painting the panel's plain and orange cards.
#include "ui/widgets/panel_card.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include "ui/widgets/panel_palette.h"

namespace orvanta {

// A translucent background means only the rounded rectangle painted below shows, and the corners
// stay transparent.
PanelCard::PanelCard(Style style, QWidget* parent) : QWidget(parent), style_(style) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void PanelCard::setContent(QLayout* layout) {
    // Qt's setLayout does nothing when the card already has a layout, so call this once per card.
    layout->setContentsMargins(padding, padding, padding, padding);
    setLayout(layout);
}

void PanelCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    if (style_ == Style::plain) {
        painter.setPen(Qt::NoPen);
        // A plain card fills at 45% of quaternaryFill's alpha of 46, which is about 21 of 255.
        painter.setBrush(PanelPalette::withOpacity(PanelPalette::quaternaryFill(), 0.45));
        painter.drawRoundedRect(area, cornerRadius, cornerRadius);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(PanelPalette::withOpacity(PanelPalette::orange(), 0.08));
    painter.drawRoundedRect(area, cornerRadius, cornerRadius);
    // An inner border: the stroke lies inside the rectangle.
    painter.setPen(QPen(PanelPalette::withOpacity(PanelPalette::orange(), 0.35), 1.0));
    painter.setBrush(Qt::NoBrush);
    // Insetting by half a pixel keeps the 1-pixel stroke, which is centred on the path, inside the
    // widget. Reducing the radius by 0.5 keeps it concentric with the fill.
    painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
}

}  // namespace orvanta
