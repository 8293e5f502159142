// ManualExecutor: virtual time for tests.
#include "support/manual_executor.h"

namespace orvanta::testing {

ManualExecutor::ManualExecutor()
    : now_(std::chrono::hours(1)),
      wallStart_(Date::fromUnixSeconds(1'767'225'600.0)),  // 2026-01-01T00:00:00Z
      wallStartAt_(now_),
      owner_(std::this_thread::get_id()) {}

ManualExecutor::~ManualExecutor() { discardAll(); }

void ManualExecutor::post(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(fn));
    }
    arrived_.notify_all();
}

TimerId ManualExecutor::postAfter(Duration delay, std::function<void()> fn) {
    TimerId id = 0;
    {
        std::lock_guard lock(mutex_);
        id = nextTimer_++;
        if (delay < Duration::zero()) delay = Duration::zero();
        timers_.emplace(std::make_tuple(now_ + delay, sequence_++), std::make_pair(id, std::move(fn)));
    }
    arrived_.notify_all();
    return id;
}

void ManualExecutor::cancelTimer(TimerId id) {
    std::function<void()> dropped;  // destroyed outside the lock
    std::lock_guard lock(mutex_);
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.first == id) {
            dropped = std::move(it->second.second);
            timers_.erase(it);
            return;
        }
    }
}

ContinuousInstant ManualExecutor::now() const {
    std::lock_guard lock(mutex_);
    return {now_};
}

Date ManualExecutor::wallNow() const {
    std::lock_guard lock(mutex_);
    return wallStart_ + (now_ - wallStartAt_);
}

bool ManualExecutor::runsOnThisThread() const { return std::this_thread::get_id() == owner_; }

void ManualExecutor::setWallNow(Date date) {
    std::lock_guard lock(mutex_);
    wallStart_ = date;
    wallStartAt_ = now_;
}

std::size_t ManualExecutor::pendingTimers() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

std::size_t ManualExecutor::pendingPosts() const {
    std::lock_guard lock(mutex_);
    return posted_.size();
}

bool ManualExecutor::runOne() {
    std::function<void()> fn;
    {
        std::lock_guard lock(mutex_);
        if (!posted_.empty()) {
            fn = std::move(posted_.front());
            posted_.pop_front();
        } else if (!timers_.empty() && std::get<0>(timers_.begin()->first) <= now_) {
            fn = std::move(timers_.begin()->second.second);
            timers_.erase(timers_.begin());
        } else {
            return false;
        }
    }
    fn();
    return true;
}

std::size_t ManualExecutor::runUntilIdle() {
    std::size_t ran = 0;
    while (runOne()) ++ran;
    return ran;
}

void ManualExecutor::advance(Duration delta) {
    Duration target;
    {
        std::lock_guard lock(mutex_);
        target = now_ + delta;
    }
    for (;;) {
        runUntilIdle();
        std::lock_guard lock(mutex_);
        if (timers_.empty() || std::get<0>(timers_.begin()->first) > target) break;
        now_ = std::max(now_, std::get<0>(timers_.begin()->first));
    }
    {
        std::lock_guard lock(mutex_);
        now_ = std::max(now_, target);
    }
    runUntilIdle();
}

bool ManualExecutor::runUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + realTimeout;
    for (;;) {
        runUntilIdle();
        if (done()) return true;
        std::unique_lock lock(mutex_);
        const bool due = !timers_.empty() && std::get<0>(timers_.begin()->first) <= now_;
        if (posted_.empty() && !due) {
            if (arrived_.wait_until(lock, deadline) == std::cv_status::timeout) {
                lock.unlock();
                runUntilIdle();
                return done();
            }
        }
    }
}

void ManualExecutor::discardAll() {
    std::deque<std::function<void()>> posted;
    decltype(timers_) timers;
    {
        std::lock_guard lock(mutex_);
        posted.swap(posted_);
        timers.swap(timers_);
    }
    // Destroyed here, outside the lock: dropping a task's last resumption destroys its frame,
    // which may post or cancel more work.
    posted.clear();
    timers.clear();
    std::lock_guard lock(mutex_);
    if (!posted_.empty() || !timers_.empty()) {
        posted.swap(posted_);
        timers.swap(timers_);
    }
}

}  // namespace orvanta::testing
