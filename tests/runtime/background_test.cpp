// runInBackground, Promise and the thread pool: work off the executor, resumption
// back on it, and the pool's shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runtime/background.h"
#include "support/manual_executor.h"
#include "support/test_runtime.h"

using namespace std::chrono_literals;

namespace orvanta {
namespace {

class BackgroundTest : public ::testing::Test {
protected:
    testing::TestRuntime runtime;
};

Task<void> squareInBackground(int input, int* output, bool* resumedOnUiThread) {
    const int squared = co_await runInBackground([input] { return input * input; });
    *output = squared;
    *resumedOnUiThread = mainExecutor().runsOnThisThread();
}

TEST_F(BackgroundTest, TheJobWaitsForTheRunnerAndTheTaskResumesOnTheExecutor) {
    int output = 0;
    bool onUi = false;
    spawn(squareInBackground(7, &output, &onUi));
    runtime.ui.runUntilIdle();
    EXPECT_EQ(runtime.background.pending(), 1u);
    EXPECT_EQ(output, 0);
    runtime.background.runNext();
    EXPECT_EQ(output, 0);  // the continuation is posted, not run inline
    runtime.ui.runUntilIdle();
    EXPECT_EQ(output, 49);
    EXPECT_TRUE(onUi);
}

Task<void> failInBackground(std::string* seen) {
    try {
        co_await runInBackground([] { throw std::runtime_error("no model"); });
    } catch (const std::runtime_error& e) {
        *seen = e.what();
    }
}

TEST_F(BackgroundTest, AnExceptionFromTheJobIsRethrownAtTheAwait) {
    std::string seen;
    spawn(failInBackground(&seen));
    runtime.ui.runUntilIdle();
    runtime.background.runAll();
    runtime.ui.runUntilIdle();
    EXPECT_EQ(seen, "no model");
}

Task<void> backgroundThenCheck(std::atomic<bool>* jobRan, bool* sawCancel) {
    co_await runInBackground([jobRan] { jobRan->store(true); });
    *sawCancel = isCancelled();
}

TEST_F(BackgroundTest, CancellingTheAwaiterDoesNotStopTheJob) {
    std::atomic<bool> jobRan{false};
    bool sawCancel = false;
    auto handle = spawn(backgroundThenCheck(&jobRan, &sawCancel));
    runtime.ui.runUntilIdle();
    handle.cancel();
    runtime.background.runAll();
    runtime.ui.runUntilIdle();
    EXPECT_TRUE(jobRan.load());
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(handle.isFinished());
}

Task<void> onRealThread(std::thread::id* jobThread, bool* done) {
    *jobThread = co_await runInBackground([] { return std::this_thread::get_id(); });
    *done = mainExecutor().runsOnThisThread();
}

TEST(BackgroundPoolTest, AThreadPoolRunsTheJobElsewhereAndResumesOnTheExecutor) {
    testing::ManualExecutor ui;
    installMainExecutor(&ui);
    {
        ThreadPoolRunner pool(2);
        installBackgroundRunner(&pool);
        std::thread::id jobThread;
        bool done = false;
        spawn(onRealThread(&jobThread, &done));
        EXPECT_TRUE(ui.runUntil([&] { return done; }));
        EXPECT_NE(jobThread, std::this_thread::get_id());
        installBackgroundRunner(nullptr);
    }
    installMainExecutor(nullptr);
}

TEST(BackgroundPoolTest, AJobThatThrowsIsReportedAndItsWorkerGoesOn) {
    ::testing::internal::CaptureStderr();
    std::atomic<int> ranAfter{0};
    std::thread::id failedOn;
    std::thread::id ranOn;
    std::promise<void> lastRan;
    {
        ThreadPoolRunner pool(1);  // one worker: it must survive both failures
        pool.submit([&] {
            failedOn = std::this_thread::get_id();
            throw std::runtime_error("model file vanished");
        });
        pool.submit([] { throw 7; });
        pool.submit([&] {
            ranOn = std::this_thread::get_id();
            ++ranAfter;
            lastRan.set_value();
        });
        EXPECT_EQ(lastRan.get_future().wait_for(10s), std::future_status::ready);
    }
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ranAfter.load(), 1);
    EXPECT_EQ(ranOn, failedOn);
    EXPECT_NE(report.find("orvanta: a background job ended with"), std::string::npos) << report;
    EXPECT_NE(report.find("model file vanished"), std::string::npos) << report;
    EXPECT_NE(report.find("orvanta: a background job ended with an unknown exception"), std::string::npos) << report;
}

// Something whose end is noted with the thread it ends on.
class EndingWitness {
public:
    struct Endings {
        std::mutex mutex;
        std::vector<std::thread::id> threads;
        testing::ManualExecutor* wake = nullptr;  // told of each ending, from whichever thread
        std::size_t count() {
            std::lock_guard lock(mutex);
            return threads.size();
        }
    };

    explicit EndingWitness(std::shared_ptr<Endings> endings) : endings_(std::move(endings)) {}
    EndingWitness(EndingWitness&&) = default;  // the moved-from one notes nothing
    EndingWitness& operator=(EndingWitness&&) = delete;
    ~EndingWitness() {
        if (!endings_) return;
        {
            std::lock_guard lock(endings_->mutex);
            endings_->threads.push_back(std::this_thread::get_id());
        }
        if (endings_->wake) endings_->wake->post([] {});
    }

private:
    std::shared_ptr<Endings> endings_;
};

TEST(BackgroundPoolTest, AShutdownStopsItsTokenDropsTheQueuedJobsAndWaitsForTheRunningOne) {
    ThreadPoolRunner pool(1);
    const std::stop_token token = pool.shutdownToken();
    auto endings = std::make_shared<EndingWitness::Endings>();
    std::promise<void> started;
    std::atomic<bool> runningSawTheStop{false};
    std::atomic<bool> runningFinished{false};
    std::atomic<int> laterJobsRan{0};

    pool.submit([&, token] {
        started.set_value();
        // Held until the shutdown has begun, so that the next job is still queued then.
        std::promise<void> stopped;
        const std::stop_callback onStop(token, [&stopped] { stopped.set_value(); });
        runningSawTheStop = stopped.get_future().wait_for(10s) == std::future_status::ready;
        runningFinished = true;
    });
    pool.submit([&laterJobsRan, witness = std::make_shared<EndingWitness>(endings)] { ++laterJobsRan; });
    ASSERT_EQ(started.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(token.stop_requested());

    pool.shutDown();
    EXPECT_TRUE(token.stop_requested());
    EXPECT_TRUE(runningSawTheStop.load());
    EXPECT_TRUE(runningFinished.load());  // waited for
    EXPECT_EQ(endings->threads, std::vector<std::thread::id>{std::this_thread::get_id()});  // dropped here

    pool.submit([&laterJobsRan, witness = std::make_shared<EndingWitness>(endings)] { ++laterJobsRan; });
    EXPECT_EQ(endings->count(), 2u);  // dropped at once, also here
    EXPECT_EQ(endings->threads.back(), std::this_thread::get_id());
    EXPECT_EQ(laterJobsRan.load(), 0);
}

Task<void> awaitPromise(Promise<int> promise, std::vector<int>* seen) {
    const int value = co_await promise.value();
    seen->push_back(value);
}

TEST_F(BackgroundTest, APromiseResolvedFromAnotherThreadResumesEveryWaiterOnce) {
    Promise<int> promise;
    std::vector<int> seen;
    spawn(awaitPromise(promise, &seen));
    spawn(awaitPromise(promise, &seen));
    runtime.ui.runUntilIdle();
    EXPECT_TRUE(seen.empty());
    std::thread([promise]() mutable { promise.resolve(5); }).join();
    EXPECT_FALSE(promise.resolve(6));  // only the first resolution counts
    runtime.ui.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{5, 5}));
}

TEST_F(BackgroundTest, AwaitingAnAlreadyResolvedPromiseDoesNotSuspend) {
    Promise<int> promise;
    promise.resolve(3);
    std::vector<int> seen;
    spawn(awaitPromise(promise, &seen));
    runtime.ui.runUntilIdle();
    EXPECT_EQ(seen, std::vector<int>{3});
}

Task<void> awaitVoid(Promise<void> promise, bool* done) {
    co_await promise.value();
    *done = true;
}

TEST_F(BackgroundTest, AVoidPromiseSignalsCompletion) {
    Promise<void> promise;
    bool done = false;
    spawn(awaitVoid(promise, &done));
    runtime.ui.runUntilIdle();
    EXPECT_FALSE(done);
    promise.resolve();
    runtime.ui.runUntilIdle();
    EXPECT_TRUE(done);
}

}  // namespace
}  // namespace orvanta
