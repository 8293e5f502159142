// Where work that must not block the user-interface thread runs.
//
// `runInBackground` (task.h) hands its job to the installed runner. The
// application installs a thread pool; tests install either a manual runner,
// which runs jobs only when the test says so, or a real pool.
//
//   ThreadPoolRunner pool(2);
//   installBackgroundRunner(&pool);
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orvanta {

class BackgroundRunner {
public:
    virtual ~BackgroundRunner() = default;
    // Runs `job` on some thread other than the user-interface thread. Any thread.
    virtual void submit(std::function<void()> job) = 0;
};

void installBackgroundRunner(BackgroundRunner* runner);
BackgroundRunner& backgroundRunner();

// A fixed set of worker threads sharing one FIFO. A job that throws is reported
// on standard error and its worker goes on. The destructor finishes the queued
// jobs and joins the workers.
class ThreadPoolRunner final : public BackgroundRunner {
public:
    explicit ThreadPoolRunner(std::size_t threads);
    ~ThreadPoolRunner() override;
    ThreadPoolRunner(const ThreadPoolRunner&) = delete;
    ThreadPoolRunner& operator=(const ThreadPoolRunner&) = delete;

    void submit(std::function<void()> job) override;

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace orvanta
