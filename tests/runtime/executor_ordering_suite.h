// The ordering every executor keeps, as one typed test suite that each
// executor's tests instantiate with a driver of their own.
//
// A driver owns one executor and moves it along:
//
//   struct Driver {
//       Executor& executor();
//       void runUntilIdle();        // run what is ready, without moving the clock
//       void advance(Duration d);   // move the continuous clock by d, running timers as they fall due
//   };
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Manual, ExecutorOrderingTest, ::testing::Types<ManualDriver>);
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runtime/executor.h"

namespace orvanta::testing {

// Each `Driver` brings its own executor; the fixture adds a log of job names shared by every test.
template <class Driver>
class ExecutorOrderingTest : public ::testing::Test {
protected:
    Executor& executor() { return driver.executor(); }
    // A job that records `name` when it runs.
    std::function<void()> note(std::string name) {
        // Captures `this`, so every job must run while the fixture is alive, which holds because
        // each test drains its work before returning.
        return [this, name = std::move(name)] { ran.push_back(name); };
    }

    // Owns the executor under test for the lifetime of the fixture.
    Driver driver;
    // Appended to only by jobs run on the executor's thread.
    std::vector<std::string> ran;
};

TYPED_TEST_SUITE_P(ExecutorOrderingTest);

using Names = std::vector<std::string>;
using namespace std::chrono_literals;

TYPED_TEST_P(ExecutorOrderingTest, PostedJobsRunInPostingOrderAndNeverInline) {
    this->executor().post(this->note("a"));
    this->executor().post(this->note("b"));
    this->executor().post(this->note("c"));
    // Nothing runs during `post`; work runs only when the driver runs it.
    EXPECT_TRUE(this->ran.empty());
    this->driver.runUntilIdle();
    EXPECT_EQ(this->ran, (Names{"a", "b", "c"}));
}

// A 0ms and a -5ms delay are both due at once and tie, so they run in posting order after the
// posted job, and the -5ms one does not jump ahead.
TYPED_TEST_P(ExecutorOrderingTest, PostedJobsRunBeforeDueTimersEvenWhenPostedAfterThem) {
    this->executor().postAfter(0ms, this->note("timer"));
    this->executor().postAfter(-5ms, this->note("late timer"));  // a negative delay is due at once
    this->executor().post(this->note("posted"));
    this->driver.runUntilIdle();
    EXPECT_EQ(this->ran, (Names{"posted", "timer", "late timer"}));
}

// A 15ms advance makes all four timers due; they run by due time (5, 10, 10, 15), with the two
// 10ms timers in posting order.
TYPED_TEST_P(ExecutorOrderingTest, TimersRunByDueTimeAndTiesInPostingOrder) {
    this->executor().postAfter(15ms, this->note("15"));
    this->executor().postAfter(5ms, this->note("5"));
    this->executor().postAfter(10ms, this->note("10 first"));
    this->executor().postAfter(10ms, this->note("10 second"));
    this->driver.advance(15ms);
    EXPECT_EQ(this->ran, (Names{"5", "10 first", "10 second", "15"}));
}

// After 9ms nothing has run; one more millisecond brings the total to 10ms and the timer runs. The
// clock then reads exactly 10ms past `start`.
TYPED_TEST_P(ExecutorOrderingTest, ATimerWaitsUntilItsDelayHasPassedOnTheContinuousClock) {
    const ContinuousInstant start = this->executor().now();
    this->executor().postAfter(10ms, this->note("due"));
    this->driver.runUntilIdle();
    this->driver.advance(9ms);
    EXPECT_TRUE(this->ran.empty());
    this->driver.advance(1ms);
    EXPECT_EQ(this->ran, Names{"due"});
    EXPECT_EQ(this->executor().now() - start, 10ms);
}

// Both timers are due at 5ms, but the job the first timer posts runs before the second timer.
TYPED_TEST_P(ExecutorOrderingTest, JobsPostedByATimerRunBeforeTheNextDueTimer) {
    Executor& executor = this->executor();
    executor.postAfter(5ms, [this, &executor] {
        this->ran.push_back("first timer");
        executor.post(this->note("posted by it"));
    });
    executor.postAfter(5ms, this->note("second timer"));
    this->driver.advance(5ms);
    EXPECT_EQ(this->ran, (Names{"first timer", "posted by it", "second timer"}));
}

// The child's 10ms counts from the parent's instant, 10ms, so it fires at 20ms, not at 10ms or
// 25ms.
TYPED_TEST_P(ExecutorOrderingTest, ATimerPostedByATimerIsDueFromTheInstantItsParentRan) {
    Executor& executor = this->executor();
    const ContinuousInstant start = executor.now();
    std::vector<Duration> firedAt;
    executor.postAfter(10ms, [&] {
        firedAt.push_back(executor.now() - start);
        executor.postAfter(10ms, [&] { firedAt.push_back(executor.now() - start); });
    });
    this->driver.advance(25ms);
    EXPECT_EQ(firedAt, (std::vector<Duration>{10ms, 20ms}));
    EXPECT_EQ(executor.now() - start, 25ms);
}

// Cancelling a pending timer removes it. Cancelling one that already ran, or an id that was never
// issued, has no effect.
TYPED_TEST_P(ExecutorOrderingTest, ACancelledTimerNeverRunsAndCancellingARunTimerChangesNothing) {
    Executor& executor = this->executor();
    const TimerId early = executor.postAfter(1ms, this->note("early"));
    const TimerId cancelled = executor.postAfter(5ms, this->note("cancelled"));
    executor.postAfter(5ms, this->note("kept"));
    executor.cancelTimer(cancelled);
    this->driver.advance(1ms);
    executor.cancelTimer(early);  // already ran
    executor.cancelTimer(9999);   // never existed
    this->driver.advance(10ms);
    EXPECT_EQ(this->ran, (Names{"early", "kept"}));
}

// A single 1h advance still runs each due timer with `now()` at its own due instant (10min, then
// 30min). The 2h timer stays pending, and the clock ends at exactly 1h.
TYPED_TEST_P(ExecutorOrderingTest, TimersDueDuringALongStretchRunInDueOrderOnTheirOwnInstants) {
    Executor& executor = this->executor();
    const ContinuousInstant start = executor.now();
    std::vector<Duration> firedAt;
    executor.postAfter(30min, [&] { firedAt.push_back(executor.now() - start); });
    executor.postAfter(10min, [&] { firedAt.push_back(executor.now() - start); });
    executor.postAfter(2h, this->note("later"));
    this->driver.advance(1h);
    EXPECT_EQ(firedAt, (std::vector<Duration>{10min, 30min}));
    EXPECT_TRUE(this->ran.empty());
    EXPECT_EQ(executor.now() - start, 1h);
}

// Another thread posts 100 jobs and a 1ms timer. Every job runs on the driver's thread, in the
// poster's order, and the timer runs only after the clock has advanced.
TYPED_TEST_P(ExecutorOrderingTest, WorkFromAnotherThreadRunsOnTheExecutorsThreadInThatThreadsOrder) {
    Executor& executor = this->executor();
    std::vector<int> order;
    std::atomic<bool> allOnExecutorThread{true};
    bool posterWasExecutorThread = true;
    std::thread poster([&] {
        posterWasExecutorThread = executor.runsOnThisThread();
        for (int i = 0; i < 100; ++i) {
            executor.post([&, i] {
                if (!executor.runsOnThisThread()) allOnExecutorThread = false;
                order.push_back(i);
            });
        }
        executor.postAfter(1ms, [&] { order.push_back(1000); });
    });
    // Joining first ensures all 101 posts are queued before anything runs.
    poster.join();
    EXPECT_FALSE(posterWasExecutorThread);
    EXPECT_TRUE(executor.runsOnThisThread());
    this->driver.runUntilIdle();
    // The 1ms timer is not due yet, so only the 100 posted jobs ran.
    EXPECT_EQ(order.size(), 100u);
    this->driver.advance(1ms);
    ASSERT_EQ(order.size(), 101u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(order.back(), 1000);
    EXPECT_TRUE(allOnExecutorThread);
}

// Every test in the suite must be listed here for the instantiations to include it.
REGISTER_TYPED_TEST_SUITE_P(ExecutorOrderingTest, PostedJobsRunInPostingOrderAndNeverInline,
                            PostedJobsRunBeforeDueTimersEvenWhenPostedAfterThem,
                            TimersRunByDueTimeAndTiesInPostingOrder,
                            ATimerWaitsUntilItsDelayHasPassedOnTheContinuousClock,
                            JobsPostedByATimerRunBeforeTheNextDueTimer,
                            ATimerPostedByATimerIsDueFromTheInstantItsParentRan,
                            ACancelledTimerNeverRunsAndCancellingARunTimerChangesNothing,
                            TimersDueDuringALongStretchRunInDueOrderOnTheirOwnInstants,
                            WorkFromAnotherThreadRunsOnTheExecutorsThreadInThatThreadsOrder);

}  // namespace orvanta::testing
