// Where work that must not block the user-interface thread runs.
//
// `runInBackground` (task.h) hands its job to the installed runner. The
// application installs a thread pool; tests install either a manual runner,
// which runs jobs only when the test says so, or a real pool.
//
//   ThreadPoolRunner pool(2);
//   installBackgroundRunner(&pool);
//   ...
//   pool.shutDown();   // as the application ends: queued jobs are dropped, running ones finish
//
// The runner is for work whose result only a running application wants: a
// frame's analysis, a typing, a confirmation, a warm-up. Work that must be
// done even as the process ends (writing a file) goes to a SerialQueue,
// which finishes what it was given.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace orvanta {

class BackgroundRunner {
public:
    virtual ~BackgroundRunner() = default;
    // Runs `job` on some thread other than the user-interface thread. Any thread.
    virtual void submit(std::function<void()> job) = 0;
    // Stops once the runner shuts down. A job made of several steps looks at
    // it between them and leaves the rest undone: nobody waits for them any
    // more. This default never stops. Any thread.
    virtual std::stop_token shutdownToken() const { return {}; }
};

void installBackgroundRunner(BackgroundRunner* runner);
BackgroundRunner& backgroundRunner();

// A fixed set of worker threads sharing one FIFO. A job that throws is reported
// on standard error and its worker goes on. A worker lets go of a job (and of
// everything it holds) as soon as the job returns.
class ThreadPoolRunner final : public BackgroundRunner {
public:
    explicit ThreadPoolRunner(std::size_t threads);
    // Shuts down, if that has not happened yet.
    ~ThreadPoolRunner() override;
    ThreadPoolRunner(const ThreadPoolRunner&) = delete;
    ThreadPoolRunner& operator=(const ThreadPoolRunner&) = delete;

    // After a shutdown, `job` is dropped at once without running.
    void submit(std::function<void()> job) override;
    std::stop_token shutdownToken() const override { return shutdown_.get_token(); }

    // Ends the pool: drops the jobs that have not started (on the calling
    // thread, so that what they hold ends there), stops the shutdown token and
    // waits for the running jobs. On the thread that owns the pool; a second
    // call changes nothing.
    void shutDown();

private:
    void work();

    std::stop_source shutdown_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace orvanta
