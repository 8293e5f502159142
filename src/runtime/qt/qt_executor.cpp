// QtExecutor: a queued wake-up and one precise single-shot timer over a TaskQueue.
#include "runtime/qt/qt_executor.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <exception>
#include <typeinfo>

namespace orvanta {

// The Qt objects that live on the event loop's thread: the receiver of queued
// wake-ups and the deadline timer.
struct QtExecutor::Wakers {
    QObject receiver;
    QTimer timer;
};

QtExecutor::QtExecutor() : QtExecutor(Clocks{}) {}

QtExecutor::QtExecutor(Clocks clocks)
    : clocks_(std::move(clocks)), owner_(std::this_thread::get_id()), wakers_(std::make_unique<Wakers>()) {
    QTimer& timer = wakers_->timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &wakers_->receiver, [this] { pump(); });
}

QtExecutor::~QtExecutor() {
    // Dropping a suspended task's resumption may post or cancel more work, so
    // the queue empties while the wakers still exist; destroying the receiver
    // then discards a wake-up still queued for it.
    queue_.clear();
    wakers_.reset();
}

void QtExecutor::post(std::function<void()> fn) {
    queue_.post(std::move(fn));
    requestWake();
}

TimerId QtExecutor::postAfter(Duration delay, std::function<void()> fn) {
    if (delay < Duration::zero()) delay = Duration::zero();
    const TaskQueue::Scheduled timer = queue_.schedule(now() + delay, std::move(fn));
    // The timer can only be re-armed on its own thread: a wake-up does it there.
    if (timer.isEarliest) requestWake();
    return timer.id;
}

void QtExecutor::cancelTimer(TimerId id) {
    // A timer armed for it fires for nothing and is re-armed for the next one.
    queue_.cancel(id);
}

ContinuousInstant QtExecutor::now() const { return clocks_.continuousNow(); }

Date QtExecutor::wallNow() const { return clocks_.wallNow(); }

bool QtExecutor::runsOnThisThread() const { return std::this_thread::get_id() == owner_; }

void QtExecutor::rearmAfterWake() {
    if (runsOnThisThread()) {
        armTimer();
    } else {
        requestWake();
    }
}

bool QtExecutor::hasReadyWorkForTesting() const { return queue_.readyCount(now()) > 0; }

std::optional<ContinuousInstant> QtExecutor::nextDueForTesting() const { return queue_.nextDue(); }

void QtExecutor::requestWake() {
    if (wakePending_.exchange(true)) return;
    QMetaObject::invokeMethod(&wakers_->receiver, [this] { pump(); }, Qt::QueuedConnection);
}

void QtExecutor::pump() {
    // From here on a new post queues a new wake-up.
    wakePending_.store(false);
    // Only what was ready on entry runs now, so a job that keeps posting
    // cannot keep the event loop from its own events; the rest runs at the
    // next wake-up, which those posts have queued.
    for (std::size_t budget = queue_.readyCount(now()); budget > 0; --budget) {
        TaskQueue::Job job = queue_.takeNext(now());
        if (!job) break;
        try {
            job();
        } catch (const std::exception& error) {
            // An exception must not unwind through Qt's event loop.
            std::fprintf(stderr, "orvanta: a job on the user-interface thread ended with %s: %s\n",
                         typeid(error).name(), error.what());
        } catch (...) {
            std::fprintf(stderr, "orvanta: a job on the user-interface thread ended with an unknown exception\n");
        }
    }
    armTimer();
}

void QtExecutor::armTimer() {
    QTimer& timer = wakers_->timer;
    const std::optional<ContinuousInstant> due = queue_.nextDue();
    if (!due) {
        timer.stop();
        return;
    }
    const Duration left = *due - now();
    // Rounded up: a timer that fired early would only have to be armed again.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(left, Duration::zero()));
    if (wait.count() > INT_MAX) wait = std::chrono::milliseconds(INT_MAX);
    timer.start(wait);
}

}  // namespace orvanta
