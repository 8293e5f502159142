// The manual executor keeps the executors' ordering on virtual time.
#include <gtest/gtest.h>

#include "support/manual_executor.h"
#include "runtime/executor_ordering_suite.h"

namespace orvanta::testing {
namespace {

// Adapts `ManualExecutor` to the suite's driver shape; the clock moves only through `advance`.
class ManualDriver {
public:
    Executor& executor() { return ui; }
    void runUntilIdle() { ui.runUntilIdle(); }
    void advance(Duration delta) { ui.advance(delta); }

    ManualExecutor ui;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Manual, ExecutorOrderingTest, ::testing::Types<ManualDriver>);

// `runUntil` blocks for work posted from another thread and runs it until the predicate holds.
TEST(ManualExecutorTest, RunUntilWaitsForWorkPostedByAnotherThread) {
    ManualExecutor ui;
    bool done = false;
    std::thread worker([&ui, &done] { ui.post([&done] { done = true; }); });
    EXPECT_TRUE(ui.runUntil([&] { return done; }));
    worker.join();
}

// `discardAll` empties both the post and timer queues, so even a later 2s advance runs nothing.
TEST(ManualExecutorTest, DiscardingDropsWorkWithoutRunningIt) {
    ManualExecutor ui;
    int ran = 0;
    ui.post([&] { ++ran; });
    ui.postAfter(std::chrono::seconds(1), [&] { ++ran; });
    EXPECT_EQ(ui.pendingPosts(), 1u);
    EXPECT_EQ(ui.pendingTimers(), 1u);
    ui.discardAll();
    ui.advance(std::chrono::seconds(2));
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(ui.pendingPosts() + ui.pendingTimers(), 0u);
}

}  // namespace
}  // namespace orvanta::testing
