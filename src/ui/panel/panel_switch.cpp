// Painting the switch.
#include "ui/panel/panel_switch.h"

#include <QPainter>

#include "ui/widgets/panel_palette.h"

namespace orvanta {

PanelSwitch::PanelSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

// A fixed 38 × 22, which the constructor also takes as the fixed size.
QSize PanelSwitch::sizeHint() const { return {38, 22}; }

void PanelSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor trackColour = isChecked() ? PanelPalette::green() : QColor(0, 0, 0, 50);
    // A disabled switch draws its track at 45% of its colour's opacity.
    if (!isEnabled()) trackColour = PanelPalette::withOpacity(trackColour, 0.45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColour);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob is the track height less 4: a 20-high track gives 16, set 2 in from the right end
    // when checked and from the left when not. A faint copy 0.6 lower is drawn first as its
    // shadow.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(QColor(0, 0, 0, 30));
    painter.drawEllipse(QRectF(x, track.top() + 2.6, knob, knob));
    painter.setBrush(isEnabled() ? Qt::white : QColor(250, 250, 250));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

}  // namespace orvanta
