// SerialQueue: a single worker thread draining a FIFO of jobs.
#include "runtime/serial_queue.h"

#include <cstdio>
#include <exception>
#include <future>
#include <stdexcept>
#include <typeinfo>

#include "runtime/scoped_blocking_call.h"

namespace orvanta {

// The worker thread is the last member, so the label, lock, condition and job list already exist
// when it starts running run().
SerialQueue::SerialQueue(std::string label) : label_(std::move(label)), worker_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so the worker's wait predicate cannot miss it; the worker still runs
        // every queued job before it returns.
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void SerialQueue::async(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialQueue::sync(const std::function<void()>& job) {
    // Run from the worker itself, the wait below could never end, because the queued job only
    // starts after the current one returns.
    if (isCurrent()) throw std::logic_error("SerialQueue::sync called on its own queue: " + label_);
    ScopedBlockingCall blocking("SerialQueue::sync");
    std::promise<void> done;
    auto finished = done.get_future();
    // The job captures the promise and the caller's job by reference; both outlive it because sync
    // does not return until the promise is set.
    async([&] {
        try {
            job();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    // Rethrows the job's exception here, so run() never sees it.
    finished.get();
}

void SerialQueue::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // The wait only returns when stopping or non-empty, so an empty list here means
            // stopping with nothing left.
            if (jobs_.empty()) return;  // stopping and drained
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // A failing job is reported and the queue goes on: nothing may end the process from here.
        try {
            job();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "orvanta: a job on %s ended with %s: %s\n", label_.c_str(), typeid(error).name(),
                         error.what());
        } catch (...) {
            std::fprintf(stderr, "orvanta: a job on %s ended with an unknown exception\n", label_.c_str());
        }
    }
}

}  // namespace orvanta
