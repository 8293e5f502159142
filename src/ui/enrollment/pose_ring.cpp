// PoseRing: the tick geometry, the fill colours and the fade between fills.
#include "ui/enrollment/pose_ring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainter>
#include <QTransform>

namespace orvanta {

namespace {

constexpr double unfilledOpacity = 0.28;

// Blends channel by channel in floating-point RGBA, alpha included; progress 0 gives `from` and 1
// gives `to`, so a channel going from 0.2 to 1.0 at progress 0.25 comes out at 0.4.
QColor mixed(const QColor& from, const QColor& to, double progress) {
    const auto mix = [progress](double a, double b) { return a + (b - a) * progress; };
    return QColor::fromRgbF(static_cast<float>(mix(from.redF(), to.redF())),
                            static_cast<float>(mix(from.greenF(), to.greenF())),
                            static_cast<float>(mix(from.blueF(), to.blueF())),
                            static_cast<float>(mix(from.alphaF(), to.alphaF())));
}

}  // namespace

// A negative count is clamped to zero, which paintEvent treats as nothing to draw. The fade only
// records its eased progress and repaints; the colours are worked out in paintEvent.
PoseRing::PoseRing(int tickCount, QWidget* parent)
    : FadingWidget(parent), tickCount_(std::max(tickCount, 0)),
      fade_(std::chrono::milliseconds(150), ExecutorAnimation::easeOut, [this](double progress) {
          fadeProgress_ = progress;
          update();
      }) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString::fromUtf8("얼굴 등록 진행"));
    setAccessibleDescription(accessibilityValue());
}

QColor PoseRing::filledColour() { return QColor(52, 199, 89); }  // the system green

void PoseRing::setFilledTicks(std::set<int> ticks, bool animated) {
    // An unchanged set returns before touching previousTicks_, so a running fade is not restarted.
    // The old set moves into previousTicks_ so paintEvent can tell which ticks changed.
    if (ticks == filledTicks_) return;
    previousTicks_ = std::move(filledTicks_);
    filledTicks_ = std::move(ticks);
    setAccessibleDescription(accessibilityValue());
    fade_.start();
    if (!animated) fade_.finish();
}

QString PoseRing::accessibilityValue() const {
    return QString::fromUtf8("눈금 %1개 중 %2개").arg(filledTicks_.size()).arg(tickCount_);
}

QPainterPath PoseRing::tickPath(int index, int tickCount, QSizeF size) {
    // For a 200 × 200 canvas: outer 96, base about 87.3, inner about 89.9 and thickness about 2.4,
    // so each bar is about 6 long.
    const double outer = std::min(size.width(), size.height()) / 2 - 4;
    const double base = outer / 1.1;
    const double inner = 1.03 * base;
    const double thickness = 0.027 * base;

    QPainterPath bar;
    bar.addRoundedRect(QRectF(inner, -thickness / 2, outer - inner, thickness), thickness / 2, thickness / 2);
    // The bar is built along +x and rotated about the canvas centre; with y pointing down a
    // growing angle turns clockwise, and tick 16 of 64 gets angle 0, pointing right.
    const double angle = index * 2 * std::numbers::pi / tickCount - std::numbers::pi / 2;
    QTransform place;
    place.translate(size.width() / 2, size.height() / 2);
    place.rotateRadians(angle);
    return place.map(bar);
}

void PoseRing::paintEvent(QPaintEvent*) {
    if (tickCount_ == 0) return;
    QPainter painter(this);
    painter.setOpacity(opacity());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    QColor unfilled = palette().color(QPalette::WindowText);
    unfilled.setAlphaF(static_cast<float>(unfilledOpacity));
    const QColor filled = filledColour();
    for (int i = 0; i < tickCount_; ++i) {
        const bool isFilled = filledTicks_.contains(i);
        const bool wasFilled = previousTicks_.contains(i);
        QColor colour = isFilled ? filled : unfilled;
        // Only ticks whose membership changed are blended, and only while the fade runs: a newly
        // filled tick at progress 0.5 is halfway from the unfilled colour to green.
        if (isFilled != wasFilled && fadeProgress_ < 1) {
            colour = mixed(wasFilled ? filled : unfilled, colour, fadeProgress_);
        }
        painter.fillPath(tickPath(i, tickCount_, size()), colour);
    }
}

}  // namespace orvanta
