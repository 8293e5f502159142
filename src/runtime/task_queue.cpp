// TaskQueue: posted jobs in a FIFO, timers in a map ordered by (due, id).
#include "runtime/task_queue.h"

namespace orvanta {

// Emptying goes through clear(), so the remaining jobs are destroyed outside the lock.
TaskQueue::~TaskQueue() { clear(); }

void TaskQueue::post(Job job) {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(job));
}

TaskQueue::Scheduled TaskQueue::schedule(ContinuousInstant due, Job job) {
    std::lock_guard lock(mutex_);
    const TimerId id = nextTimer_++;
    // The comparison is strict: if the current earliest is due at 5, a new timer due at 5 gets a
    // larger id, sorts after it and reports false; one due at 4 reports true.
    const bool isEarliest = timers_.empty() || due < timers_.begin()->first.first;
    timers_.emplace(TimerKey{due, id}, std::move(job));
    // The map is keyed by due time first, so cancel needs this id-to-due index to rebuild the key.
    dueOf_.emplace(id, due);
    return {id, isEarliest};
}

void TaskQueue::cancel(TimerId id) {
    // Declared before the lock guard, so it is destroyed after the guard has released the lock.
    Job dropped;  // destroyed after the lock is released
    std::lock_guard lock(mutex_);
    const auto due = dueOf_.find(id);
    // Unknown ids and timers already taken are absent from the index, so they end here.
    if (due == dueOf_.end()) return;
    const auto timer = timers_.find(TimerKey{due->second, id});
    dropped = std::move(timer->second);
    timers_.erase(timer);
    dueOf_.erase(due);
}

TaskQueue::Job TaskQueue::takeNext(ContinuousInstant now) {
    std::lock_guard lock(mutex_);
    // Posted jobs come before every timer, even one that is long overdue.
    if (!posted_.empty()) {
        Job job = std::move(posted_.front());
        posted_.pop_front();
        return job;
    }
    if (!timers_.empty() && timers_.begin()->first.first <= now) {
        const auto first = timers_.begin();
        Job job = std::move(first->second);
        dueOf_.erase(first->first.second);
        timers_.erase(first);
        return job;
    }
    return nullptr;
}

std::size_t TaskQueue::readyCount(ContinuousInstant now) const {
    std::lock_guard lock(mutex_);
    std::size_t ready = posted_.size();
    // Timers are sorted by due time, so counting stops at the first one not yet due.
    for (auto timer = timers_.begin(); timer != timers_.end() && timer->first.first <= now; ++timer) ++ready;
    return ready;
}

std::optional<ContinuousInstant> TaskQueue::nextDue() const {
    std::lock_guard lock(mutex_);
    if (timers_.empty()) return std::nullopt;
    return timers_.begin()->first.first;
}

std::size_t TaskQueue::postedCount() const {
    std::lock_guard lock(mutex_);
    return posted_.size();
}

std::size_t TaskQueue::timerCount() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

void TaskQueue::clear() {
    for (;;) {
        std::deque<Job> posted;
        std::map<TimerKey, Job> timers;
        {
            std::lock_guard lock(mutex_);
            // The loop ends only when both lists are empty under the lock; destroying the swapped
            // jobs at the end of each pass can add new ones, which the next pass drops.
            if (posted_.empty() && timers_.empty()) return;
            posted.swap(posted_);
            timers.swap(timers_);
            dueOf_.clear();
        }
        // Destroyed here, outside the lock: dropping a task's last resumption
        // destroys its frame, which may post or cancel more work.
    }
}

}  // namespace orvanta
