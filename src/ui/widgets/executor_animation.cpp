// ExecutorAnimation: the eased progress, stepped by executor timers.
#include "ui/widgets/executor_animation.h"

#include <algorithm>
#include <optional>

#include <QEasingCurve>
#include <QPointF>

namespace orvanta {

namespace {

// The curve starts at (0, 0) and ends at (1, 1); the two arguments are its control points.
QEasingCurve bezier(QPointF first, QPointF second) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(first, second, QPointF(1, 1));
    return curve;
}

}  // namespace

double ExecutorAnimation::easeInOut(double progress) {
    // The curve is a function-local static, so it is built once on the first call and then reused.
    static const QEasingCurve curve = bezier(QPointF(0.42, 0), QPointF(0.58, 1));
    // Progress outside 0..1 is clamped, so 1.3 gives the same value as 1.
    return curve.valueForProgress(std::clamp(progress, 0.0, 1.0));
}

double ExecutorAnimation::easeOut(double progress) {
    static const QEasingCurve curve = bezier(QPointF(0, 0), QPointF(0.58, 1));
    return curve.valueForProgress(std::clamp(progress, 0.0, 1.0));
}

ExecutorAnimation::ExecutorAnimation(Duration duration, Easing easing, std::function<void(double)> onProgress)
    : duration_(duration), easing_(easing), onProgress_(std::move(onProgress)),
      self_(std::make_shared<ExecutorAnimation*>(this)) {}

ExecutorAnimation::~ExecutorAnimation() {
    *self_ = nullptr;
    cancelTick();
}

void ExecutorAnimation::start() {
    // Cancelling the pending tick first means a restart leaves a single chain of timers.
    cancelTick();
    startedAt_ = mainExecutor().now();
    running_ = true;
    value_ = easing_(0);
    onProgress_(value_);
    scheduleTick();
}

void ExecutorAnimation::finish() {
    // Calling this without a run keeps value_ and does not invoke the callback.
    if (!running_) return;
    cancelTick();
    running_ = false;
    value_ = 1;
    onProgress_(value_);
}

void ExecutorAnimation::tick() {
    // The timer has already fired, so its id is dropped and cancelTick will not cancel a spent
    // timer.
    timer_.reset();
    if (!running_) return;
    const double elapsed = std::chrono::duration<double>(mainExecutor().now() - startedAt_).count();
    const double total = std::chrono::duration<double>(duration_).count();
    // A zero or negative duration ends on the first tick, and scheduleTick gives that tick zero
    // delay.
    if (total <= 0 || elapsed >= total) {
        finish();
        return;
    }
    value_ = easing_(elapsed / total);
    onProgress_(value_);
    scheduleTick();
}

void ExecutorAnimation::scheduleTick() {
    // The last tick falls on the end exactly.
    const Duration remaining = duration_ - (mainExecutor().now() - startedAt_);
    // The delay is the lesser of one frame and the time remaining, never below zero. With a 200 ms
    // duration and 190 ms elapsed, the next tick waits 10 ms and lands on the end, where elapsed
    // >= total finishes the run.
    const Duration delay = std::max(Duration::zero(), std::min<Duration>(frameInterval, remaining));
    std::weak_ptr<ExecutorAnimation*> weak = self_;
    timer_ = mainExecutor().postAfter(delay, [weak] {
        const std::shared_ptr<ExecutorAnimation*> self = weak.lock();
        if (self && *self) (*self)->tick();
    });
}

void ExecutorAnimation::cancelTick() {
    // Cancelling is skipped when no main executor is available; the id is dropped either way.
    if (timer_ && hasMainExecutor()) mainExecutor().cancelTimer(*timer_);
    timer_.reset();
}

}  // namespace orvanta
