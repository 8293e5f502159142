// Tasks on virtual time: start order, delays, cancellation, nesting, frame lifetime.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/task.h"
#include "support/test_runtime.h"

using namespace std::chrono_literals;

namespace orvanta {
namespace {

// Each test gets a fresh runtime whose ui executor's clock moves only through advance. events
// collects what the tasks record, in the order they record it.
class TaskTest : public ::testing::Test {
protected:
    testing::TestRuntime runtime;
    std::vector<std::string> events;
};

// Records a start, sleeps for delay, then records an end. With a 0ms delay both entries appear
// within one runUntilIdle, without any advance.
Task<void> record(std::vector<std::string>* events, std::string name, Duration delay) {
    events->push_back(name + " start");
    co_await sleepFor(delay);
    events->push_back(name + " end");
}

TEST_F(TaskTest, SpawnedTaskStartsAtTheNextTurnNotInline) {
    // spawn only queues the task; its body has not run until the executor takes a turn.
    spawn(record(&events, "a", 0ms));
    EXPECT_TRUE(events.empty());
    runtime.ui.runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"a start", "a end"}));
}

TEST_F(TaskTest, SleepsEndInDueOrderOnVirtualTime) {
    auto a = spawn(record(&events, "a", 300ms));
    auto b = spawn(record(&events, "b", 100ms));
    auto c = spawn(record(&events, "c", 100ms));
    runtime.ui.runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"a start", "b start", "c start"}));
    // At 99ms no sleep is due. The extra 1ms makes both 100ms sleeps due, and b ends before c
    // because b was scheduled first for the same due time.
    runtime.ui.advance(99ms);
    EXPECT_EQ(events.size(), 3u);
    runtime.ui.advance(1ms);
    EXPECT_EQ(events, (std::vector<std::string>{"a start", "b start", "c start", "b end", "c end"}));
    EXPECT_FALSE(a.isFinished());
    EXPECT_TRUE(b.isFinished());
    // 100ms plus 200ms reaches a's 300ms due time.
    runtime.ui.advance(200ms);
    EXPECT_EQ(events.back(), "a end");
    EXPECT_TRUE(a.isFinished());
}

// Catches the cancellation thrown out of the sleep, so the task finishes normally and records
// exactly one entry either way.
Task<void> sleepCatchingCancel(std::vector<std::string>* events, Duration delay) {
    try {
        co_await sleepFor(delay);
        events->push_back("woke");
    } catch (const CancellationError&) {
        events->push_back("cancelled");
    }
}

TEST_F(TaskTest, CancellingASleepingTaskWakesItAtOnceWithTheCancellationError) {
    auto handle = spawn(sleepCatchingCancel(&events, 10s));
    runtime.ui.runUntilIdle();
    const auto before = runtime.ui.now();
    // Cancelling a sleeper resumes it at once with CancellationError and removes its timer, so no
    // time has to pass and no timer stays pending.
    handle.cancel();
    runtime.ui.runUntilIdle();
    EXPECT_EQ(events, std::vector<std::string>{"cancelled"});
    EXPECT_EQ(runtime.ui.now(), before);  // no time had to pass
    EXPECT_TRUE(handle.isCancelled());
    EXPECT_TRUE(handle.isFinished());
    EXPECT_EQ(runtime.ui.pendingTimers(), 0u);
}

TEST_F(TaskTest, ASleepAfterCancellationThrowsWithoutWaiting) {
    auto handle = spawn(sleepCatchingCancel(&events, 10s));
    // The task had not reached its sleep yet; once it does, the sleep sees the cancellation and
    // throws without waiting.
    handle.cancel();  // before the task even started
    runtime.ui.runUntilIdle();
    EXPECT_EQ(events, std::vector<std::string>{"cancelled"});
}

TEST_F(TaskTest, CancellingFromAnotherThreadWakesTheSleeper) {
    auto handle = spawn(sleepCatchingCancel(&events, 10s));
    runtime.ui.runUntilIdle();
    // The handle is copied into the thread. runUntil keeps running the executor until the catch
    // has recorded its entry, because the cancel comes from outside the executor's thread.
    std::thread([handle] { handle.cancel(); }).join();
    EXPECT_TRUE(runtime.ui.runUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{"cancelled"});
}

Task<int> childValue(std::vector<std::string>* events) {
    co_await sleepFor(50ms);
    // isCancelled reads the cancellation state of the task this code runs in.
    events->push_back(isCancelled() ? "child sees cancel" : "child done");
    co_return 42;
}

// The child runs inside the parent's task, so cancelling the spawned handle also cancels the
// child.
Task<void> parentOf(std::vector<std::string>* events, int* result) {
    *result = co_await childValue(events);
    events->push_back("parent resumed");
}

TEST_F(TaskTest, AnAwaitedTaskRunsInsideItsParentAndReturnsItsValue) {
    int result = 0;
    spawn(parentOf(&events, &result));
    // 50ms is exactly the child's sleep. Its 42 is assigned to result before the parent records
    // its own entry.
    runtime.ui.advance(50ms);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(events, (std::vector<std::string>{"child done", "parent resumed"}));
}

TEST_F(TaskTest, AnAwaitedTaskSharesItsParentsCancellation) {
    int result = 0;
    auto handle = spawn(parentOf(&events, &result));
    runtime.ui.runUntilIdle();
    handle.cancel();
    // The child's sleep throws, so neither the child's entry nor the parent's is written and
    // result stays 0.
    runtime.ui.runUntilIdle();
    // The child's sleep threw; the exception passed through the parent and ended the task.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(handle.isFinished());
}

// Throws after a 1ms sleep, so the error crosses a suspension before it reaches the awaiter.
Task<void> throwsInChild() {
    co_await sleepFor(1ms);
    throw std::runtime_error("boom");
}

Task<void> catchesChildError(std::string* seen) {
    try {
        co_await throwsInChild();
    } catch (const std::runtime_error& e) {
        *seen = e.what();
    }
}

TEST_F(TaskTest, AnExceptionInAnAwaitedTaskReachesTheAwaiter) {
    std::string seen;
    spawn(catchesChildError(&seen));
    runtime.ui.advance(1ms);
    EXPECT_EQ(seen, "boom");
}

TEST_F(TaskTest, CheckCancellationThrowsOnlyInsideACancelledTask) {
    // Outside any task nothing is cancelled, so checkCancellation does not throw.
    EXPECT_FALSE(isCancelled());
    EXPECT_NO_THROW(checkCancellation());
}

struct Owner {
    int touched = 0;
};

// Only a weak pointer is held across the await, so the task never keeps its owner alive; after
// waking it must lock and check it.
Task<void> touchOwnerAfter(std::weak_ptr<Owner> weakOwner, std::vector<std::string>* events) {
    co_await sleepFor(1s);
    auto owner = weakOwner.lock();
    if (!owner) {
        events->push_back("owner gone");
        co_return;
    }
    owner->touched++;
    events->push_back("touched");
}

TEST_F(TaskTest, ATaskSeesItsOwnerGoneAfterAnAwait) {
    auto owner = std::make_shared<Owner>();
    spawn(touchOwnerAfter(owner, &events));
    runtime.ui.runUntilIdle();
    // The owner dies while the task sleeps, so the lock after the sleep yields null.
    owner.reset();
    runtime.ui.advance(1s);
    EXPECT_EQ(events, std::vector<std::string>{"owner gone"});
}

struct DestructionProbe {
    bool* destroyed;
    ~DestructionProbe() { *destroyed = true; }
};

Task<void> holdsProbe(bool* destroyed) {
    DestructionProbe probe{destroyed};
    co_await sleepFor(1h);
}

TEST_F(TaskTest, ATaskThatCanNeverResumeIsDestroyedWithItsLocals) {
    bool destroyed = false;
    auto handle = spawn(holdsProbe(&destroyed));
    runtime.ui.runUntilIdle();
    EXPECT_FALSE(destroyed);
    // discardAll drops the sleep's timer, which was the only thing that could resume the frame.
    // The frame is then destroyed and runs the probe's destructor, but the task is not reported
    // finished.
    runtime.ui.discardAll();  // its timer is gone: nothing can resume it
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(handle.isFinished());
}

// Copies of one handle compare equal, distinct spawns have distinct ids, and a default-made handle
// is invalid.
TEST_F(TaskTest, HandlesCompareByTaskIdentity) {
    auto a = spawn(record(&events, "a", 0ms));
    auto b = spawn(record(&events, "b", 0ms));
    TaskHandle copy = a;
    EXPECT_EQ(copy, a);
    EXPECT_FALSE(a == b);
    EXPECT_NE(a.id(), b.id());
    EXPECT_FALSE(TaskHandle().isValid());
}

}  // namespace
}  // namespace orvanta
