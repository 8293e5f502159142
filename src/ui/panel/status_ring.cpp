// Draws the ring of ticks, its sweep and the easing of its fill.
#include "ui/panel/status_ring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "ui/widgets/executor_animation.h"

namespace orvanta {

namespace {

constexpr double filledOpacity = 0.85;
constexpr double faintOpacity = 0.22;

// Seconds on the executor's continuous clock, counting the duration's ticks as nanoseconds.
double secondsSince(ContinuousInstant start) { return (mainExecutor().now() - start).count() / 1e9; }

}  // namespace

StatusRing::StatusRing(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

StatusRing::~StatusRing() {
    if (frameTimer_) mainExecutor().cancelTimer(*frameTimer_);
}

void StatusRing::setLook(const QColor& tint, bool sweeping, bool filled, int tickCount, bool blendTint) {
    // The ease starts from the opacity drawn now, so a change in mid-ease carries on from there
    // without a jump. The first look is never eased.
    if (hasLook_ && filled != filled_) {
        easeFrom_ = restingOpacity();
        easeStart_ = mainExecutor().now();
    }
    // Without blendTint, any running blend is dropped and the new tint shows at once. Setting the
    // same tint with blendTint leaves a running blend as it is.
    if (hasLook_ && blendTint && tint != tint_) {
        tintFrom_ = shownTint();
        tintStart_ = mainExecutor().now();
    } else if (!blendTint) {
        tintStart_.reset();
    }
    tint_ = tint;
    sweeping_ = sweeping;
    filled_ = filled;
    tickCount_ = tickCount;
    hasLook_ = true;
    // Starts the frame timer if the new look sweeps or eases.
    scheduleFrame();
    update();
}

StatusRing::Geometry StatusRing::geometry(double width, double height) {
    // For 84 × 84: radius 42, thickness 1.47, length 8.4. For 40 × 40: radius 20, length 4, and
    // thickness raised to its floor of 1.2.
    const double r = std::min(width, height) / 2;
    return {r, std::max(0.035 * r, 1.2), 0.2 * r};
}

double StatusRing::sweepPhase(Date date) {
    const double t = date.secondsSinceReference;
    double phase = std::fmod(t, sweepPeriodSeconds) / sweepPeriodSeconds;
    // fmod keeps the sign, so dates before the reference give a negative phase that is wrapped
    // into 0…1. For example, -0.4 s gives 0.75.
    if (phase < 0) phase += 1;
    return phase;
}

double StatusRing::sweepingOpacity(int index, int count, double phase) {
    const double x = static_cast<double>(index) / count - phase;
    // d is how far the tick lies past the phase, wrapped into 0…1. d 0 gives 1, d 0.2 gives 0.575,
    // and d 0.4 or more gives 0.15. Tick 40 of 64 at phase 0.5 has d 0.125, which gives 0.734.
    const double d = x - std::floor(x);
    return std::max(1 - 2.5 * d, 0.0) * 0.85 + 0.15;
}

double StatusRing::restingOpacity() const {
    const double target = filled_ ? filledOpacity : faintOpacity;
    // easeStart_ is never cleared, so once fillSeconds have passed the target is returned.
    if (!easeStart_) return target;
    const double elapsed = secondsSince(*easeStart_);
    if (elapsed >= fillSeconds) return target;
    return easeFrom_ + (target - easeFrom_) * ExecutorAnimation::easeInOut(elapsed / fillSeconds);
}

QColor StatusRing::shownTint() const {
    if (!tintStart_) return tint_;
    const double elapsed = secondsSince(*tintStart_);
    if (elapsed >= tintSeconds) return tint_;
    const double t = ExecutorAnimation::easeInOut(elapsed / tintSeconds);
    // Each RGBA component is blended on its own along the eased share.
    const auto mix = [t](float from, float to) { return from + (to - from) * static_cast<float>(t); };
    return QColor::fromRgbF(mix(tintFrom_.redF(), tint_.redF()), mix(tintFrom_.greenF(), tint_.greenF()),
                            mix(tintFrom_.blueF(), tint_.blueF()), mix(tintFrom_.alphaF(), tint_.alphaF()));
}

bool StatusRing::isAnimating() const {
    if (sweeping_) return true;
    if (tintStart_ && secondsSince(*tintStart_) < tintSeconds) return true;
    return easeStart_ && secondsSince(*easeStart_) < fillSeconds;
}

void StatusRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    scheduleFrame();
}

void StatusRing::scheduleFrame() {
    // Only one frame is pending at a time. Frames stop while the ring is still or hidden, and
    // showEvent starts them again.
    if (frameTimer_ || !isAnimating() || !isVisible()) return;
    QPointer<StatusRing> self(this);
    frameTimer_ = mainExecutor().postAfter(frameInterval, [self] {
        if (!self) return;
        // Cleared first, so the scheduleFrame call below can post the next frame.
        self->frameTimer_.reset();
        self->update();
        self->scheduleFrame();
    });
}

void StatusRing::paintEvent(QPaintEvent*) {
    // With no ticks nothing is drawn, and the loop never divides by zero.
    if (tickCount_ <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const Geometry g = geometry(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The phase comes from the wall clock, so a repaint for any reason draws the sweep where time
    // puts it.
    const double phase = sweeping_ ? sweepPhase(mainExecutor().wallNow()) : 0;
    const double resting = restingOpacity();
    const QColor tint = shownTint();
    QPainterPath tick;
    tick.setFillRule(Qt::WindingFill);
    // The bar reaches from 0.8 of the radius out to the rim and is centred on the x axis. Each
    // tick rotates it about the centre.
    tick.addRoundedRect(QRectF(0.8 * g.radius, -g.tickThickness / 2, g.tickLength, g.tickThickness),
                        g.tickThickness / 2, g.tickThickness / 2);
    for (int i = 0; i < tickCount_; ++i) {
        // Qt turns clockwise with y pointing down, so -90° puts tick 0 at the top. With 64 ticks,
        // tick 16 points right.
        const double angle = static_cast<double>(i) / tickCount_ * 360.0 - 90.0;
        QColor colour = tint;
        // The tick's opacity multiplies the tint's own alpha rather than replacing it.
        colour.setAlphaF(static_cast<float>(tint.alphaF() *
                                            (sweeping_ ? sweepingOpacity(i, tickCount_, phase) : resting)));
        painter.save();
        painter.translate(centre);
        painter.rotate(angle);
        painter.fillPath(tick, colour);
        painter.restore();
    }
}

}  // namespace orvanta
