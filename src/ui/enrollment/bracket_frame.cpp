// BracketFrame: the bracket path and its stroke.
#include "ui/enrollment/bracket_frame.h"

#include <QColor>
#include <QPainter>
#include <QPen>

namespace orvanta {

// The translucent background leaves the picture visible between the strokes, and mouse events pass
// through to the widgets beneath.
BracketFrame::BracketFrame(QWidget* parent) : FadingWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Each bracket is an open subpath from one arm's end to the other's, so moveTo starts the next and
// no line joins corners. Example: top left runs from (0, 34) up to (0, 18), curves with control
// point (0, 0) to (18, 0), and ends at (34, 0).
QPainterPath BracketFrame::path(QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    const double l = armLength;
    const double q = cornerRadius;
    QPainterPath brackets;
    // top left
    brackets.moveTo(0, l);
    brackets.lineTo(0, q);
    brackets.quadTo(0, 0, q, 0);
    brackets.lineTo(l, 0);
    // top right
    brackets.moveTo(w - l, 0);
    brackets.lineTo(w - q, 0);
    brackets.quadTo(w, 0, w, q);
    brackets.lineTo(w, l);
    // bottom right
    brackets.moveTo(w, h - l);
    brackets.lineTo(w, h - q);
    brackets.quadTo(w, h, w - q, h);
    brackets.lineTo(w - l, h);
    // bottom left
    brackets.moveTo(l, h);
    brackets.lineTo(q, h);
    brackets.quadTo(0, h, 0, h - q);
    brackets.lineTo(0, h - l);
    return brackets;
}

void BracketFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(opacity());
    painter.setRenderHint(QPainter::Antialiasing);
    QColor white(Qt::white);
    white.setAlphaF(0.9f);
    painter.setPen(QPen(white, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // Shifting by strokeMargin and shrinking by twice it puts the path on the frame widgetRect was
    // made from; the half of the 3-wide line outside the path (1.5) fits within the margin of 2.
    painter.translate(strokeMargin, strokeMargin);
    painter.drawPath(path(QSizeF(width() - 2 * strokeMargin, height() - 2 * strokeMargin)));
}

}  // namespace orvanta
