// IntroIllustration: the dashed circle and the smiling face.
#include "ui/enrollment/intro_illustration.h"

#include <QColor>
#include <QPainter>
#include <QPen>

namespace orvanta {

namespace {

constexpr double circleLine = 3;
// A light stroke for a symbol of the face's size.
constexpr double faceLineShare = 0.045;

}  // namespace

IntroIllustration::IntroIllustration(double previewSize, QWidget* parent)
    : FadingWidget(parent), previewSize_(previewSize) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IntroIllustration::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(opacity());
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();

    // The dashed circle, stroked inside its bounds; the dash lengths are in line widths.
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.5f * 0.6f);
    QPen dashed(secondary, circleLine, Qt::CustomDashLine, Qt::FlatCap);
    dashed.setDashPattern({3 / circleLine, 6 / circleLine});
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    const double radius = circleDiameter() / 2 - circleLine / 2;
    painter.drawEllipse(centre, radius, radius);

    // The face: a round outline, two eyes and a smile, in the primary colour.
    const QColor primary = palette().color(QPalette::WindowText);
    const double face = faceSize() * 0.86;  // a symbol fills a little less than its point size
    const double line = faceSize() * faceLineShare;
    painter.setPen(QPen(primary, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawEllipse(centre, face / 2 - line / 2, face / 2 - line / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(primary);
    const double eyeX = face * 0.17;
    const double eyeY = face * 0.12;
    painter.drawEllipse(QPointF(centre.x() - eyeX, centre.y() - eyeY), face * 0.045, face * 0.075);
    painter.drawEllipse(QPointF(centre.x() + eyeX, centre.y() - eyeY), face * 0.045, face * 0.075);
    painter.setPen(QPen(primary, line, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QRectF smile(centre.x() - face * 0.24, centre.y() - face * 0.16, face * 0.48, face * 0.44);
    painter.drawArc(smile, -25 * 16, -130 * 16);
}

}  // namespace orvanta
