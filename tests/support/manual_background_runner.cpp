// ManualBackgroundRunner: a queue of jobs the test runs by hand.
#include "support/manual_background_runner.h"

#include <exception>
#include <thread>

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
    // A thread of its own: the job must not run as the user-interface thread.
    std::exception_ptr error;
    std::thread([&job, &error] {
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        job = nullptr;  // whatever the job holds is released on its thread, too
    }).join();
    if (error) std::rethrow_exception(error);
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
