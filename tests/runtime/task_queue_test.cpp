// The task queue's rule: posted jobs first in order, then due timers by due time and scheduling order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/task_queue.h"

using namespace std::chrono_literals;

namespace orvanta {
namespace {

class TaskQueueTest : public ::testing::Test {
protected:
    TaskQueue::Job note(std::string name) {
        return [this, name = std::move(name)] { ran.push_back(name); };
    }
    // Runs what is ready at `now`, in the order the queue hands it out.
    void drain(ContinuousInstant now) {
        while (auto job = queue.takeNext(now)) job();
    }

    TaskQueue queue;
    std::vector<std::string> ran;
    const ContinuousInstant t0{std::chrono::hours(1)};
};

TEST_F(TaskQueueTest, HandsOutPostedJobsFirstThenDueTimersByDueTimeAndScheduleOrder) {
    queue.schedule(t0 + 10ms, note("10 first"));
    queue.schedule(t0 + 5ms, note("5"));
    queue.schedule(t0 + 10ms, note("10 second"));
    queue.schedule(t0 + 11ms, note("11"));
    queue.post(note("posted"));
    EXPECT_EQ(queue.readyCount(t0 + 10ms), 4u);
    drain(t0 + 10ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"posted", "5", "10 first", "10 second"}));
    EXPECT_EQ(queue.timerCount(), 1u);
    EXPECT_EQ(queue.nextDue(), t0 + 11ms);
}

TEST_F(TaskQueueTest, SaysWhenANewTimerIsTheEarliest) {
    EXPECT_TRUE(queue.schedule(t0 + 10ms, note("a")).isEarliest);
    EXPECT_FALSE(queue.schedule(t0 + 20ms, note("b")).isEarliest);
    EXPECT_FALSE(queue.schedule(t0 + 10ms, note("tie")).isEarliest);  // ties run after the first
    EXPECT_TRUE(queue.schedule(t0 + 5ms, note("c")).isEarliest);
}

TEST_F(TaskQueueTest, ACancelledTimerIsGoneAndUnknownIdsAreIgnored) {
    const TimerId first = queue.schedule(t0 + 1ms, note("first")).id;
    const TimerId second = queue.schedule(t0 + 1ms, note("second")).id;
    EXPECT_NE(first, second);
    queue.cancel(first);
    queue.cancel(first);
    queue.cancel(12345);
    drain(t0 + 1ms);
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
    EXPECT_FALSE(queue.nextDue().has_value());
}

TEST_F(TaskQueueTest, NothingIsReadyBeforeItsTime) {
    queue.schedule(t0 + 1ms, note("later"));
    EXPECT_EQ(queue.readyCount(t0), 0u);
    EXPECT_FALSE(queue.takeNext(t0));
    EXPECT_EQ(queue.timerCount(), 1u);
}

// Owns a callback that runs when the job holding it is destroyed, like a task
// frame that cancels its timer when its last resumption is dropped.
struct OnDestroy {
    std::function<void()> fn;
    ~OnDestroy() {
        if (fn) fn();
    }
};

TEST_F(TaskQueueTest, ClearingDropsJobsThatQueueMoreWorkAsTheyGo) {
    const TimerId other = queue.schedule(t0 + 1s, note("other")).id;
    auto guard = std::make_shared<OnDestroy>();
    guard->fn = [this, other] {
        queue.cancel(other);            // must not deadlock
        queue.post(note("late post"));  // dropped as well
    };
    queue.post([guard] {});
    guard.reset();
    queue.clear();
    EXPECT_EQ(queue.postedCount(), 0u);
    EXPECT_EQ(queue.timerCount(), 0u);
    EXPECT_TRUE(ran.empty());
}

}  // namespace
}  // namespace orvanta
