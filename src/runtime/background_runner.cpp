// The installed background runner and the thread pool behind it.
#include "runtime/background_runner.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <typeinfo>

namespace orvanta {

namespace {
std::atomic<BackgroundRunner*> installedRunner{nullptr};
}

void installBackgroundRunner(BackgroundRunner* runner) { installedRunner.store(runner); }

BackgroundRunner& backgroundRunner() {
    BackgroundRunner* runner = installedRunner.load();
    if (runner == nullptr) throw std::logic_error("no background runner installed");
    return *runner;
}

ThreadPoolRunner::ThreadPoolRunner(std::size_t threads) {
    if (threads == 0) threads = 1;
    workers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

ThreadPoolRunner::~ThreadPoolRunner() { shutDown(); }

void ThreadPoolRunner::shutDown() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
    }
    // Only now: a job that returns as it sees the stop must find no queued job to take next.
    shutdown_.request_stop();
    wake_.notify_all();
    dropped.clear();
    for (auto& worker : workers_) {
        if (worker.joinable()) worker.join();
    }
}

void ThreadPoolRunner::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;  // `job` ends on the submitting thread, the lock released
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void ThreadPoolRunner::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // A failing job is reported and the worker takes the next one: nothing may end the process from here.
        try {
            job();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "orvanta: a background job ended with %s: %s\n", typeid(error).name(), error.what());
        } catch (...) {
            std::fprintf(stderr, "orvanta: a background job ended with an unknown exception\n");
        }
    }
}

}  // namespace orvanta
