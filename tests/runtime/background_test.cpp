// runInBackground, Promise and the thread pool: work off the executor, resumption
// back on it, the thread a task ends on, and the pool's shutdown.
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

// Each test drives two manual sides by hand: `runtime.ui` stands for the main executor and
// `runtime.background` for the background runner, so the test sees every hop a job and its
// continuation make between them.
class BackgroundTest : public ::testing::Test {
protected:
    testing::TestRuntime runtime;
};

// The job squares `input` away from the executor. The code after the await records the result, and
// also records whether the task resumed on the main executor's thread.
Task<void> squareInBackground(int input, int* output, bool* resumedOnUiThread) {
    const int squared = co_await runInBackground([input] { return input * input; });
    *output = squared;
    *resumedOnUiThread = mainExecutor().runsOnThisThread();
}

// Trace for input 7. Draining `ui` runs the task as far as its await, which leaves exactly one job
// queued. Running that job computes 49 but only posts the resumption, so `output` is still 0. Only
// the second drain of `ui` stores 49 and runs the thread check.
TEST_F(BackgroundTest, TheJobWaitsForTheRunnerAndTheTaskResumesOnTheExecutor) {
    int output = 0;
    bool onUi = false;
    spawn(squareInBackground(7, &output, &onUi));
    // Starts the spawned task; it suspends at the await with its job queued but not yet run.
    runtime.ui.runUntilIdle();
    EXPECT_EQ(runtime.background.pending(), 1u);
    EXPECT_EQ(output, 0);
    // Runs only the queued job, on this same thread, without draining the executor.
    runtime.background.runNext();
    EXPECT_EQ(output, 0);  // the continuation is posted, not run inline
    runtime.ui.runUntilIdle();
    EXPECT_EQ(output, 49);
    EXPECT_TRUE(onUi);
}

// The job's `std::runtime_error` crosses back to the awaiting task and is rethrown from the
// `co_await`, where the catch keeps its message.
Task<void> failInBackground(std::string* seen) {
    try {
        co_await runInBackground([] { throw std::runtime_error("no model"); });
    } catch (const std::runtime_error& e) {
        *seen = e.what();
    }
}

// Three steps are needed. The first drain starts the task and queues the job. `runAll` runs the
// job, which throws. The second drain resumes the task, which rethrows and catches.
TEST_F(BackgroundTest, AnExceptionFromTheJobIsRethrownAtTheAwait) {
    std::string seen;
    spawn(failInBackground(&seen));
    runtime.ui.runUntilIdle();
    runtime.background.runAll();
    runtime.ui.runUntilIdle();
    EXPECT_EQ(seen, "no model");
}

// The line after the await runs only if the await returned normally, so `sawCancel` being set
// proves cancellation did not turn the await into a throw.
Task<void> backgroundThenCheck(std::atomic<bool>* jobRan, bool* sawCancel) {
    co_await runInBackground([jobRan] { jobRan->store(true); });
    *sawCancel = isCancelled();
}

TEST_F(BackgroundTest, CancellingTheAwaiterDoesNotStopTheJob) {
    std::atomic<bool> jobRan{false};
    bool sawCancel = false;
    auto handle = spawn(backgroundThenCheck(&jobRan, &sawCancel));
    runtime.ui.runUntilIdle();
    // Cancels while the task is suspended and its job is still queued.
    handle.cancel();
    runtime.background.runAll();
    runtime.ui.runUntilIdle();
    // The job ran despite the cancel, the task resumed and saw `isCancelled()` as true, and it
    // then ran to completion.
    EXPECT_TRUE(jobRan.load());
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(handle.isFinished());
}

// The job returns the id of the thread it ran on, so the test can compare it with its own.
Task<void> onRealThread(std::thread::id* jobThread, bool* done) {
    *jobThread = co_await runInBackground([] { return std::this_thread::get_id(); });
    *done = mainExecutor().runsOnThisThread();
}

TEST(BackgroundPoolTest, AThreadPoolRunsTheJobElsewhereAndResumesOnTheExecutor) {
    testing::ManualExecutor ui;
    // The resumption is posted here, and this test's thread is the one that drives `ui`.
    installMainExecutor(&ui);
    {
        // The pool lives in an inner scope so it is destroyed before the main executor is
        // uninstalled.
        ThreadPoolRunner pool(2);
        installBackgroundRunner(&pool);
        std::thread::id jobThread;
        bool done = false;
        spawn(onRealThread(&jobThread, &done));
        // Drives `ui` on this thread until the resumed task sets `done`. The job itself runs on
        // one of the pool's two threads.
        EXPECT_TRUE(ui.runUntil([&] { return done; }));
        EXPECT_NE(jobThread, std::this_thread::get_id());
        // Uninstalled before the closing brace destroys the pool, so the installed runner never
        // points at a destroyed pool.
        installBackgroundRunner(nullptr);
    }
    installMainExecutor(nullptr);
}

// A single worker gets two throwing jobs, one throwing a `std::runtime_error` and one throwing a
// plain `int`, and then a third job. The third job must still run on that same worker, and stderr
// must carry a report for each failure.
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
        // An `int` is not a `std::exception`, so this failure is reported as an unknown exception,
        // with no message.
        pool.submit([] { throw 7; });
        pool.submit([&] {
            ranOn = std::this_thread::get_id();
            ++ranAfter;
            lastRan.set_value();
        });
        // Waits at most 10s for the last job, so a dead worker fails the test instead of hanging
        // it.
        EXPECT_EQ(lastRan.get_future().wait_for(10s), std::future_status::ready);
    }
    // The capture is read only after the pool's scope has ended.
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ranAfter.load(), 1);
    // The worker that ran the first failing job also ran the last one.
    EXPECT_EQ(ranOn, failedOn);
    EXPECT_NE(report.find("orvanta: a background job ended with"), std::string::npos) << report;
    EXPECT_NE(report.find("model file vanished"), std::string::npos) << report;
    EXPECT_NE(report.find("orvanta: a background job ended with an unknown exception"), std::string::npos) << report;
}

// Something whose end is noted with the thread it ends on.
class EndingWitness {
public:
    // A record shared by all witnesses. The mutex guards `threads`, because witnesses can end on
    // pool threads while the test thread reads the record.
    struct Endings {
        std::mutex mutex;
        std::vector<std::thread::id> threads;
        testing::ManualExecutor* wake = nullptr;  // told of each ending, from whichever thread
        // Takes the lock, so the count can be polled while other threads are still appending.
        std::size_t count() {
            std::lock_guard lock(mutex);
            return threads.size();
        }
    };

    // Takes shared ownership of the record, so the record outlives every witness, wherever each
    // one ends.
    explicit EndingWitness(std::shared_ptr<Endings> endings) : endings_(std::move(endings)) {}
    EndingWitness(EndingWitness&&) = default;  // the moved-from one notes nothing
    // Only move construction is allowed: a witness can be passed by value into a coroutine frame
    // but never reassigned.
    EndingWitness& operator=(EndingWitness&&) = delete;
    // Records the id of the thread running the destructor. Then, outside the lock, it posts an
    // empty job to `wake`, so a loop driving that executor gets work and rechecks `count()`.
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

// A single worker is blocked in its first job while a second job waits in the queue. Then
// `shutDown` is called on this thread.
TEST(BackgroundPoolTest, AShutdownStopsItsTokenDropsTheQueuedJobsAndWaitsForTheRunningOne) {
    ThreadPoolRunner pool(1);
    // Taken before shutdown; the test expects it to report a stop only once `shutDown` has been
    // called.
    const std::stop_token token = pool.shutdownToken();
    auto endings = std::make_shared<EndingWitness::Endings>();
    std::promise<void> started;
    std::atomic<bool> runningSawTheStop{false};
    std::atomic<bool> runningFinished{false};
    std::atomic<int> laterJobsRan{0};

    // The first job blocks until the token's stop callback fires, with a bound of 10s. This keeps
    // the second job queued at the moment `shutDown` begins.
    pool.submit([&, token] {
        started.set_value();
        // Held until the shutdown has begun, so that the next job is still queued then.
        std::promise<void> stopped;
        // `std::stop_callback` runs its callable when a stop is requested, or at once if a stop
        // was already requested when it was constructed.
        const std::stop_callback onStop(token, [&stopped] { stopped.set_value(); });
        runningSawTheStop = stopped.get_future().wait_for(10s) == std::future_status::ready;
        runningFinished = true;
    });
    // This job's lambda co-owns a witness. The witness ends when the lambda is destroyed, whether
    // or not the job ever runs.
    pool.submit([&laterJobsRan, witness = std::make_shared<EndingWitness>(endings)] { ++laterJobsRan; });
    // The test aborts here if the worker never picked up the first job, because everything after
    // depends on it.
    ASSERT_EQ(started.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(token.stop_requested());

    // The test expects `shutDown` to request a stop, wait for the running job to finish, and
    // destroy the queued job unrun on the calling thread.
    pool.shutDown();
    EXPECT_TRUE(token.stop_requested());
    EXPECT_TRUE(runningSawTheStop.load());
    EXPECT_TRUE(runningFinished.load());  // waited for
    EXPECT_EQ(endings->threads, std::vector<std::thread::id>{std::this_thread::get_id()});  // dropped here

    // A job submitted after the shutdown is never queued: its lambda, and with it the witness, is
    // destroyed during `submit` on this thread.
    pool.submit([&laterJobsRan, witness = std::make_shared<EndingWitness>(endings)] { ++laterJobsRan; });
    EXPECT_EQ(endings->count(), 2u);  // dropped at once, also here
    EXPECT_EQ(endings->threads.back(), std::this_thread::get_id());
    EXPECT_EQ(laterJobsRan.load(), 0);
}

// An executor whose `post`, called off its thread, returns only once the posted
// function has run there and has been destroyed. Whatever the posting thread
// still holds after posting a resumption is then the last hold on the task.
class ResumeFirstExecutor final : public Executor {
public:
    // Holds a reference to `ui`, which must outlive this executor.
    explicit ResumeFirstExecutor(testing::ManualExecutor& ui) : ui_(ui) {}

    // On the `ui` thread it only forwards the job, since waiting there would block the only thread
    // that runs `ui`. From any other thread it blocks until the wrapped job has run and been
    // released.
    void post(std::function<void()> fn) override {
        if (ui_.runsOnThisThread()) {
            ui_.post(std::move(fn));
            return;
        }
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> ran = done->get_future();
        ui_.post([fn = std::move(fn), done]() mutable {
            fn();
            // Destroys `fn` and its captures on the `ui` thread before `done` is set. The poster
            // therefore wakes only after that destruction has happened.
            fn = nullptr;
            done->set_value();
        });
        ran.wait_for(10s);  // bounded: a test that stops running the executor fails, it does not hang
    }
    // Timers, both clocks and the thread check go straight to `ui`; only `post` changes timing.
    TimerId postAfter(Duration delay, std::function<void()> fn) override { return ui_.postAfter(delay, std::move(fn)); }
    void cancelTimer(TimerId id) override { ui_.cancelTimer(id); }
    ContinuousInstant now() const override { return ui_.now(); }
    Date wallNow() const override { return ui_.wallNow(); }
    bool runsOnThisThread() const override { return ui_.runsOnThisThread(); }

private:
    testing::ManualExecutor& ui_;
};

// The witness is a coroutine parameter, so it lives in the frame and records the thread on which
// the frame is destroyed.
Task<void> awaitJob(EndingWitness witness) {
    co_await runInBackground([] {});
    (void)witness;
}

// The job's function shares the witness with the task. The job and its awaiter
// are named: GCC 12 destroys a temporary with non-trivial captures twice when it
// lives across a co_await.
Task<void> awaitJobSharing(std::shared_ptr<EndingWitness> witness) {
    // The lambda holds a second reference to the witness. The witness therefore ends only when
    // both the frame and the job's function have released it.
    auto job = [witness] {};
    auto background = runInBackground(std::move(job));
    co_await background;
}

// Resumed by `resolve()` on the `other` thread in the promise case.
Task<void> awaitResolution(Promise<void> promise, EndingWitness witness) {
    co_await promise.value();
    (void)witness;
}

// Sleeps for an hour; a cancellation from another thread ends the sleep with `CancellationError`.
// The catch swallows it so the frame then ends normally.
Task<void> sleepUntilCancelled(EndingWitness witness) {
    try {
        co_await sleepFor(1h);
    } catch (const CancellationError&) {
    }
    (void)witness;
}

// What resumes the waiting tasks from a thread other than theirs.
enum class Resumer { poolJob, poolJobSharingState, promiseResolution, cancellation };

// One case of the parameterised test: its printed name and the kind of cross-thread resumption it
// uses.
struct ResumedFromAnotherThread {
    const char* name;
    Resumer resumer;
};

// Lets gtest print a case by its name instead of by its bytes.
std::ostream& operator<<(std::ostream& out, const ResumedFromAnotherThread& resumption) {
    return out << resumption.name;
}

class TaskFrameEndTest : public ::testing::TestWithParam<ResumedFromAnotherThread> {};

// Each of 50 tasks holds a witness and is resumed from a thread other than the `ui` thread. Every
// frame must still end on the test's own thread, the one that drives `ui`.
TEST_P(TaskFrameEndTest, AFrameAndItsParametersEndOnTheTasksOwnThread) {
    constexpr std::size_t taskCount = 50;
    const Resumer resumer = GetParam().resumer;
    testing::ManualExecutor ui;
    // Posts from other threads block until `ui` has run the posted job, so whatever the resuming
    // thread still holds afterwards becomes the task's last reference.
    ResumeFirstExecutor executor(ui);
    installMainExecutor(&executor);
    auto endings = std::make_shared<EndingWitness::Endings>();
    // Every witness ending posts to `ui`, which wakes the `runUntil` below so it rechecks the
    // count.
    endings->wake = &ui;
    {
        ThreadPoolRunner pool(2);
        installBackgroundRunner(&pool);
        // Used only in the promise case; each task waits on its own unresolved promise.
        std::vector<Promise<void>> promises(taskCount);
        std::vector<TaskHandle> handles;
        for (std::size_t i = 0; i < taskCount; ++i) {
            switch (resumer) {
                case Resumer::poolJob: handles.push_back(spawn(awaitJob(EndingWitness(endings)))); break;
                case Resumer::poolJobSharingState:
                    handles.push_back(spawn(awaitJobSharing(std::make_shared<EndingWitness>(endings))));
                    break;
                case Resumer::promiseResolution:
                    handles.push_back(spawn(awaitResolution(promises[i], EndingWitness(endings))));
                    break;
                case Resumer::cancellation:
                    handles.push_back(spawn(sleepUntilCancelled(EndingWitness(endings))));
                    break;
            }
        }
        ui.runUntilIdle();  // every task waits now
        // Resolves the promises or cancels the handles. In the two pool cases it does nothing,
        // because pool threads do the resuming.
        std::thread other([&] {
            if (resumer == Resumer::promiseResolution) {
                for (auto& promise : promises) promise.resolve();
            } else if (resumer == Resumer::cancellation) {
                for (const auto& handle : handles) handle.cancel();
            }
        });
        // The 20s bound turns a missing frame ending into a failure instead of a hang.
        EXPECT_TRUE(ui.runUntil([&] { return endings->count() == taskCount; }, 20s));
        // Joined only after `ui` has been driven: `other`'s posts block in
        // `ResumeFirstExecutor::post` until `ui` runs them.
        other.join();
        // Cleared before the pool's scope ends and destroys it.
        installBackgroundRunner(nullptr);
    }
    // Drops any leftover work, such as wake posts, without running it before the executor is
    // uninstalled.
    ui.discardAll();
    installMainExecutor(nullptr);

    // Locked because witnesses append under the same mutex.
    std::lock_guard lock(endings->mutex);
    ASSERT_EQ(endings->threads.size(), taskCount);
    std::size_t elsewhere = 0;
    // Counts the endings that happened on any thread other than this one.
    for (const auto& thread : endings->threads) elsewhere += thread != std::this_thread::get_id();
    EXPECT_EQ(elsewhere, 0u) << "of " << taskCount << " frames";
}

// The lambda turns each case's `name` into the instantiated test's name.
INSTANTIATE_TEST_SUITE_P(Resumptions, TaskFrameEndTest,
                         ::testing::Values(ResumedFromAnotherThread{"AJobOnAPool", Resumer::poolJob},
                                           ResumedFromAnotherThread{"AJobWhoseFunctionSharesTheTasksState",
                                                                    Resumer::poolJobSharingState},
                                           ResumedFromAnotherThread{"APromiseResolvedOnAnotherThread",
                                                                    Resumer::promiseResolution},
                                           ResumedFromAnotherThread{"ACancellationFromAnotherThread",
                                                                    Resumer::cancellation}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each waiter appends the value it was resumed with, so duplicate or missing resumptions show up
// in `seen`.
Task<void> awaitPromise(Promise<int> promise, std::vector<int>* seen) {
    const int value = co_await promise.value();
    seen->push_back(value);
}

// Two waiters share one promise; a resolution from a thread that has already been joined must
// resume each of them exactly once with 5.
TEST_F(BackgroundTest, APromiseResolvedFromAnotherThreadResumesEveryWaiterOnce) {
    Promise<int> promise;
    std::vector<int> seen;
    spawn(awaitPromise(promise, &seen));
    spawn(awaitPromise(promise, &seen));
    runtime.ui.runUntilIdle();
    EXPECT_TRUE(seen.empty());
    // The copy of the promise shares its state with `promise`, so resolving it in the thread
    // resolves the one the waiters await. `mutable` lets the lambda call `resolve` on its copy.
    std::thread([promise]() mutable { promise.resolve(5); }).join();
    EXPECT_FALSE(promise.resolve(6));  // only the first resolution counts
    runtime.ui.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{5, 5}));
}

TEST_F(BackgroundTest, AwaitingAnAlreadyResolvedPromiseDoesNotSuspend) {
    Promise<int> promise;
    promise.resolve(3);
    std::vector<int> seen;
    // One drain of `ui` is enough for the waiter to see the stored 3.
    spawn(awaitPromise(promise, &seen));
    runtime.ui.runUntilIdle();
    EXPECT_EQ(seen, std::vector<int>{3});
}

Task<void> awaitVoid(Promise<void> promise, bool* done) {
    co_await promise.value();
    *done = true;
}

// `resolve()` with no value releases the waiter; it shows after the next drain.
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
