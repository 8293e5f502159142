// ManualExecutor: a TaskQueue run by hand on a clock that moves by hand.
#include "support/manual_executor.h"

#include <algorithm>

namespace orvanta::testing {

// The wall clock is tied to now_ from the start: wallNow is wallStart_ plus however far now_ has
// moved since wallStartAt_.
ManualExecutor::ManualExecutor()
    : now_{std::chrono::hours(1)},
      wallStart_(Date::fromUnixSeconds(1'767'225'600.0)),  // 2026-01-01T00:00:00Z
      wallStartAt_(now_),
      owner_(std::this_thread::get_id()) {}

// Functions still queued are dropped without running, so whatever they hold is released along with
// the executor.
ManualExecutor::~ManualExecutor() { discardAll(); }

void ManualExecutor::post(std::function<void()> fn) {
    queue_.post(std::move(fn));
    noteArrival();
}

// A negative delay counts as zero, so the timer falls due at the current instant and runs on the
// next runUntilIdle.
TimerId ManualExecutor::postAfter(Duration delay, std::function<void()> fn) {
    if (delay < Duration::zero()) delay = Duration::zero();
    const TimerId id = queue_.schedule(now() + delay, std::move(fn)).id;
    noteArrival();
    return id;
}

void ManualExecutor::cancelTimer(TimerId id) { queue_.cancel(id); }

ContinuousInstant ManualExecutor::now() const {
    std::lock_guard lock(clockMutex_);
    return now_;
}

Date ManualExecutor::wallNow() const {
    std::lock_guard lock(clockMutex_);
    return wallStart_ + (now_ - wallStartAt_);
}

bool ManualExecutor::runsOnThisThread() const { return std::this_thread::get_id() == owner_; }

void ManualExecutor::setWallNow(Date date) {
    std::lock_guard lock(clockMutex_);
    wallStart_ = date;
    wallStartAt_ = now_;
}

// The clock only moves forward: an instant earlier than now_ leaves it where it is.
void ManualExecutor::setNow(ContinuousInstant instant) {
    std::lock_guard lock(clockMutex_);
    now_ = std::max(now_, instant);
}

// arrivals_ counts every post and timer, so runUntil can tell whether anything came in since it
// last looked.
void ManualExecutor::noteArrival() {
    {
        std::lock_guard lock(arrivalMutex_);
        ++arrivals_;
    }
    arrived_.notify_all();
}

std::size_t ManualExecutor::pendingTimers() const { return queue_.timerCount(); }

std::size_t ManualExecutor::pendingPosts() const { return queue_.postedCount(); }

bool ManualExecutor::runOne() {
    TaskQueue::Job job = queue_.takeNext(now());
    if (!job) return false;
    job();
    return true;
}

std::size_t ManualExecutor::runUntilIdle() {
    std::size_t ran = 0;
    while (runOne()) ++ran;
    return ran;
}

// Runs what is ready, then jumps the clock to the earliest timer due by target and repeats. Timers
// at +100 ms and +250 ms under advance(300ms) run at those two instants before the clock stops at
// +300 ms, and a timer they post that falls due in between is caught by a later turn.
void ManualExecutor::advance(Duration delta) {
    const ContinuousInstant target = now() + delta;
    for (;;) {
        runUntilIdle();
        const std::optional<ContinuousInstant> due = queue_.nextDue();
        if (!due || *due > target) break;
        setNow(*due);  // each timer sees the instant it was due at
    }
    setNow(target);
    runUntilIdle();
}

// seen is read before running, so work posted while runUntilIdle or done() runs still ends the
// wait below instead of being slept through.
bool ManualExecutor::runUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + realTimeout;
    for (;;) {
        std::uint64_t seen = 0;
        {
            std::lock_guard lock(arrivalMutex_);
            seen = arrivals_;
        }
        runUntilIdle();
        if (done()) return true;
        if (queue_.readyCount(now()) > 0) continue;
        std::unique_lock lock(arrivalMutex_);
        // On timeout, one last run picks up anything posted just before the deadline.
        if (!arrived_.wait_until(lock, deadline, [&] { return arrivals_ != seen; })) {
            lock.unlock();
            runUntilIdle();
            return done();
        }
    }
}

void ManualExecutor::discardAll() { queue_.clear(); }

}  // namespace orvanta::testing
