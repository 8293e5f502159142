// Draws the laptop with the open padlock.
#include "ui/windows/laptop_lock_symbol.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace orvanta {

namespace {

// The drawing is made on a 50 × 34 grid and scaled to the symbol's size.
constexpr double gridWidth = 50;
constexpr double gridHeight = 34;
// A light weight: thin strokes.
constexpr double stroke = 1.6;

}  // namespace

LaptopLockSymbol::LaptopLockSymbol(int pointSize, QWidget* parent) : QWidget(parent), pointSize_(pointSize) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LaptopLockSymbol::sizeHint() const {
    const double scale = pointSize_ / gridHeight;
    return QSize(static_cast<int>(std::ceil(gridWidth * scale * 1.05)), pointSize_);
}

void LaptopLockSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = std::min(width() / gridWidth, height() / gridHeight);
    painter.translate((width() - gridWidth * scale) / 2, (height() - gridHeight * scale) / 2);
    painter.scale(scale, scale);

    const QColor ink = palette().color(QPalette::WindowText);
    painter.setPen(QPen(ink, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);

    // The screen, and the base the laptop stands on.
    painter.drawRoundedRect(QRectF(6, 2, 38, 25), 3, 3);
    QPainterPath base;
    base.moveTo(1, 30);
    base.lineTo(49, 30);
    base.quadTo(49, 32.5, 46, 32.5);
    base.lineTo(4, 32.5);
    base.quadTo(1, 32.5, 1, 30);
    painter.drawPath(base);

    // The padlock: its body, with a keyhole, and the shackle swung open to the left.
    const QRectF body(21, 14, 12, 9);
    painter.drawRoundedRect(body, 1.6, 1.6);
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(27, 18.5), 0.9, 0.9);
    painter.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(22.5, 14);
    shackle.lineTo(22.5, 11.5);
    shackle.arcTo(QRectF(14.5, 6.5, 8, 8), 0, 180);
    shackle.lineTo(14.5, 12);
    painter.drawPath(shackle);
}

}  // namespace orvanta
