// The order in which the user-interface thread runs its work, kept apart from
// whatever drives that thread.
//
// Every executor of Orvanta runs the same two kinds of work: functions posted
// to run as soon as possible, and timers due at an instant of the continuous
// clock. The rule is the same for all of them: posted functions first, in the
// order they were posted; then timers that are due, by due time, and timers
// due at the same instant in the order they were scheduled. This queue holds
// that rule and nothing else: it never runs anything by itself and has no
// clock. The manual executor of the tests asks it for work on virtual time; the
// Qt executor asks it when the Qt event loop wakes it up.
//
//   TaskQueue queue;
//   queue.post(redraw);
//   TaskQueue::Scheduled timer = queue.schedule(now + 300ms, arm);
//   if (timer.isEarliest) rearmWakeUp();            // the next deadline moved earlier
//   while (auto job = queue.takeNext(clock.now())) job();
//
// Any thread. Jobs are destroyed outside the queue's lock, so a job whose
// destruction posts or cancels more work (a task frame let go) is safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "runtime/clock.h"
#include "runtime/executor.h"

namespace orvanta {

class TaskQueue {
public:
    using Job = std::function<void()>;

    // What schedule() hands back: the timer's id, and whether it is now the
    // earliest timer of the queue (so a wake-up armed for the old one is late).
    struct Scheduled {
        TimerId id = 0;
        bool isEarliest = false;
    };

    TaskQueue() = default;
    ~TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // Adds a job that runs after every job posted before it.
    void post(Job job);
    // Adds a timer due at `due` on the continuous clock.
    Scheduled schedule(ContinuousInstant due, Job job);
    // Drops a timer that has not been taken yet; nothing for an unknown or taken one.
    void cancel(TimerId id);

    // Removes and returns the job to run next at `now`: the oldest posted job,
    // else the earliest timer due by `now`. Empty when nothing is ready.
    Job takeNext(ContinuousInstant now);

    // How many jobs are ready at `now` (posted jobs plus timers due by then).
    std::size_t readyCount(ContinuousInstant now) const;
    // The due time of the earliest timer, if any.
    std::optional<ContinuousInstant> nextDue() const;
    std::size_t postedCount() const;
    std::size_t timerCount() const;

    // Drops every job without running it, also those added while the dropped
    // ones are being destroyed.
    void clear();

private:
    using TimerKey = std::pair<ContinuousInstant, TimerId>;  // ids grow, so they also give the scheduling order

    mutable std::mutex mutex_;
    std::deque<Job> posted_;
    std::map<TimerKey, Job> timers_;
    std::unordered_map<TimerId, ContinuousInstant> dueOf_;
    TimerId nextTimer_ = 1;
};

}  // namespace orvanta
