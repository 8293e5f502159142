// The painter drawings of the panel's symbols, on a 24 × 24 design grid.
#include "ui/panel/panel_symbol.h"

#include <array>
#include <functional>
#include <utility>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvanta {

namespace {

using Drawing = void (*)(QPainter&, const QColor&);

// Round caps and joins, so strokes end softly at any scale.
QPen stroke(const QColor& colour, double width) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The body rectangle shared by the closed and open locks, either filled or outlined.
void lockBody(QPainter& p, const QColor& c, bool filled) {
    const QRectF body(4.5, 10.5, 15, 11);
    if (filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
    } else {
        p.setPen(stroke(c, 1.8));
        p.setBrush(Qt::NoBrush);
    }
    p.drawRoundedRect(body, 2.5, 2.5);
}

void lockFill(QPainter& p, const QColor& c) {
    lockBody(p, c, true);
    p.setPen(stroke(c, 2.2));
    p.setBrush(Qt::NoBrush);
    // The shackle rises from the body at x 7.5, and the arc of a 9 circle turns from 180° through
    // the top to 0°, ending at (16.5, 7.5) before coming back down to the body.
    QPainterPath shackle;
    shackle.moveTo(7.5, 10.5);
    shackle.lineTo(7.5, 7.5);
    shackle.arcTo(QRectF(7.5, 3, 9, 9), 180, -180);
    shackle.lineTo(16.5, 10.5);
    p.drawPath(shackle);
}

// The open shackle rises at x 13.5, arcs over to 21.5 and stops at y 7.5, above the body's top at
// 10.5, so it stands clear of the body.
void openShackle(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 2.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(13.5, 10.5);
    shackle.lineTo(13.5, 6.5);
    shackle.arcTo(QRectF(13.5, 2, 8, 8), 180, -180);
    shackle.lineTo(21.5, 7.5);
    p.drawPath(shackle);
}

void lockOpenFill(QPainter& p, const QColor& c) {
    p.save();
    // Both open locks shift 2 units left; save and restore keep the shift from reaching later
    // drawing.
    p.translate(-2, 0);
    lockBody(p, c, true);
    openShackle(p, c);
    p.restore();
}

void lockOpen(QPainter& p, const QColor& c) {
    p.save();
    p.translate(-2, 0);
    lockBody(p, c, false);
    openShackle(p, c);
    p.restore();
}

void wrenchAndScrewdriver(QPainter& p, const QColor& c) {
    // The screwdriver: a handle at the lower left, a shaft to the upper right.
    p.setPen(stroke(c, 4.2));
    p.drawLine(QPointF(4.5, 19.5), QPointF(8.5, 15.5));
    p.setPen(stroke(c, 1.8));
    p.drawLine(QPointF(8.5, 15.5), QPointF(18.5, 5.5));
    // The wrench: a shaft from the lower right, an open jaw at the upper left.
    p.setPen(stroke(c, 2.6));
    p.drawLine(QPointF(19.5, 19.5), QPointF(9, 9));
    p.setPen(stroke(c, 2.4));
    p.setBrush(Qt::NoBrush);
    // drawArc takes angles in sixteenths of a degree, hence the factor of 16. The jaw is 270° of a
    // circle starting at 90°, leaving a quarter open.
    p.drawArc(QRectF(3.2, 3.2, 7.6, 7.6), 90 * 16, 270 * 16);
}

void touchid(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.6));
    p.setBrush(Qt::NoBrush);
    // Ridges of a fingerprint: arcs about one centre, broken at different places.
    const QPointF centre(12, 13);
    // Each ridge is a radius with a start angle and a span in degrees; the smaller radii have
    // longer spans.
    const std::array<std::pair<double, std::pair<int, int>>, 4> ridges{{
        {9.5, {20, 140}}, {7, {0, 200}}, {4.5, {-30, 240}}, {2, {-60, 270}},
    }};
    for (const auto& [radius, span] : ridges) {
        p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), span.first * 16,
                  span.second * 16);
    }
    p.drawLine(QPointF(12, 13), QPointF(12, 19));
}

void faceSmiling(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(7.8, 8, 2.4, 3));
    p.drawEllipse(QRectF(13.8, 8, 2.4, 3));
    p.setPen(stroke(c, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(7, 9, 10, 8), 200 * 16, 140 * 16);
}

void faceid(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.8));
    p.setBrush(Qt::NoBrush);
    // Four corner brackets.
    const double a = 2.5, b = 21.5, l = 5;
    p.drawPolyline(std::array{QPointF(a, a + l), QPointF(a, a), QPointF(a + l, a)}.data(), 3);
    p.drawPolyline(std::array{QPointF(b - l, a), QPointF(b, a), QPointF(b, a + l)}.data(), 3);
    p.drawPolyline(std::array{QPointF(a, b - l), QPointF(a, b), QPointF(a + l, b)}.data(), 3);
    p.drawPolyline(std::array{QPointF(b - l, b), QPointF(b, b), QPointF(b, b - l)}.data(), 3);
    // Eyes, nose and smile.
    p.drawLine(QPointF(8.5, 8.5), QPointF(8.5, 10.5));
    p.drawLine(QPointF(15.5, 8.5), QPointF(15.5, 10.5));
    p.drawPolyline(std::array{QPointF(12, 8.5), QPointF(12, 13), QPointF(11, 13)}.data(), 3);
    p.drawArc(QRectF(8, 11, 8, 5), 200 * 16, 140 * 16);
}

void exclamationmark(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 3.2));
    p.drawLine(QPointF(12, 4), QPointF(12, 14.5));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(12, 19.5), 2, 2);
}

void checkmarkCircleFill(QPainter& p, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(2, 2, 20, 20));
    p.setPen(stroke(Qt::white, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(std::array{QPointF(7.5, 12.5), QPointF(10.5, 15.5), QPointF(16.5, 8.5)}.data(), 3);
}

void circle(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2.8, 2.8, 18.4, 18.4));
}

void personFill(QPainter& p, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(7.5, 2.5, 9, 9));
    QPainterPath shoulders;
    shoulders.moveTo(3.5, 21.5);
    shoulders.cubicTo(3.5, 15, 8, 13, 12, 13);
    shoulders.cubicTo(16, 13, 20.5, 15, 20.5, 21.5);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
}

void hammerFill(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 2.6));
    p.drawLine(QPointF(5, 20), QPointF(14, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.save();
    p.translate(15, 8);
    p.rotate(45);
    // The head is a 14 × 6 rounded bar centred at (15, 8) and turned 45°, across the handle's
    // line.
    p.drawRoundedRect(QRectF(-7, -3, 14, 6), 1.2, 1.2);
    p.restore();
}

void paperplane(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.6));
    p.setBrush(Qt::NoBrush);
    QPainterPath plane;
    plane.moveTo(2.5, 11);
    plane.lineTo(21.5, 3);
    plane.lineTo(15, 21);
    plane.lineTo(11, 13.5);
    plane.closeSubpath();
    p.drawPath(plane);
    p.drawLine(QPointF(11, 13.5), QPointF(21.5, 3));
}

void ellipsisCircle(QPainter& p, const QColor& c) {
    circle(p, c);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (double x : {7.5, 12.0, 16.5}) p.drawEllipse(QPointF(x, 12), 1.4, 1.4);
}

// Maps names to drawings; a name that is not listed has no drawing.
const std::array<std::pair<std::string_view, Drawing>, 14> drawings{{
    {"lock.fill", lockFill},
    {"lock.open.fill", lockOpenFill},
    {"lock.open", lockOpen},
    {"wrench.and.screwdriver", wrenchAndScrewdriver},
    {"touchid", touchid},
    {"face.smiling", faceSmiling},
    {"faceid", faceid},
    {"exclamationmark", exclamationmark},
    {"checkmark.circle.fill", checkmarkCircleFill},
    {"circle", circle},
    {"person.fill", personFill},
    {"hammer.fill", hammerFill},
    {"paperplane", paperplane},
    {"ellipsis.circle", ellipsisCircle},
}};

// Searches the 14 entries in order for an exact name match, and returns null for an unknown name.
Drawing drawingOf(std::string_view name) {
    for (const auto& [known, drawing] : drawings) {
        if (known == name) return drawing;
    }
    return nullptr;
}

}  // namespace

// True only for names the table holds.
bool isPanelSymbol(std::string_view name) { return drawingOf(name) != nullptr; }

// Maps the 24 grid onto the largest square centred in the box. For a 40 × 30 box the side is 30
// and the scale 1.25, and grid point (12, 12) lands on the box's centre. An unknown name draws
// nothing, and the painter's state is restored afterwards.
void paintPanelSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& colour) {
    const Drawing drawing = drawingOf(name);
    if (drawing == nullptr) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(box.width(), box.height());
    painter.translate(box.center());
    painter.scale(side / 24.0, side / 24.0);
    painter.translate(-12, -12);
    drawing(painter, colour);
    painter.restore();
}

QIcon panelSymbolIcon(std::string_view name, int size, const QColor& colour) {
    QIcon icon;
    // Paints at 1× and 2× with matching device pixel ratios in the same logical size, so the icon
    // can offer a sharp pixmap on high-density screens.
    for (int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintPanelSymbol(painter, name, QRectF(0, 0, size, size), colour);
        // Ends painting before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

PanelSymbol::PanelSymbol(std::string name, int size, const QColor& colour, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), colour_(colour) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    // Mouse events pass through the symbol to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Draws the stored name across the whole widget; an unknown name leaves it blank.
void PanelSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPanelSymbol(painter, name_, QRectF(rect()), colour_);
}

}  // namespace orvanta
