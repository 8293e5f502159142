// ManualBackgroundRunner: a queue of jobs the test runs by hand.
#include "support/manual_background_runner.h"

namespace orvanta::testing {

void ManualBackgroundRunner::submit(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
}

std::size_t ManualBackgroundRunner::pending() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

bool ManualBackgroundRunner::runNext() {
    std::function<void()> job;
    {
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) return false;
        job = std::move(jobs_.front());
        jobs_.pop_front();
    }
    job();
    return true;
}

std::size_t ManualBackgroundRunner::runAll() {
    std::size_t ran = 0;
    while (runNext()) ++ran;
    return ran;
}

void ManualBackgroundRunner::discardAll() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(jobs_);
    }
}

}  // namespace orvanta::testing
