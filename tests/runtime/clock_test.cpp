// Clock values and the manual executor's time keeping.
#include <gtest/gtest.h>

#include "runtime/clock.h"
#include "support/manual_executor.h"

using namespace std::chrono_literals;

namespace orvanta {
namespace {

// The Unix second count 978307200 maps to 0 seconds since the reference. Date 10.5 maps back to
// 978307200 + 10.5 = 978307210.5, and adding 1500ms to 1.0 gives 2.5.
TEST(ClockTest, DatesCountFromTheStartOf2001) {
    EXPECT_DOUBLE_EQ(Date::fromUnixSeconds(978307200.0).secondsSinceReference, 0.0);
    EXPECT_DOUBLE_EQ(Date{10.5}.unixSeconds(), 978307210.5);
    EXPECT_DOUBLE_EQ((Date{1.0} + 1500ms).secondsSinceReference, 2.5);
}

// Two reads in a row must not go backwards, and time since boot must be positive.
TEST(ClockTest, TheSystemContinuousClockMovesForward) {
    const auto a = systemContinuousNow();
    const auto b = systemContinuousNow();
    EXPECT_LE(a, b);
    EXPECT_GT(a.sinceBoot, Duration::zero());
    EXPECT_GT(systemWallNow().secondsSinceReference, 7.0e8);  // after 2023
}

// Due times 5, 10, 10, 10 and 10ms. Advancing 10ms runs 0 first, then 1 and 2 in posting order;
// the cancelled 99 never runs. The clock ends exactly 10ms later.
TEST(ManualExecutorTest, TimersWithEqualDueTimesRunInPostingOrder) {
    testing::ManualExecutor ui;
    std::vector<int> order;
    ui.postAfter(10ms, [&] { order.push_back(1); });
    ui.postAfter(5ms, [&] { order.push_back(0); });
    ui.postAfter(10ms, [&] { order.push_back(2); });
    const auto cancelled = ui.postAfter(10ms, [&] { order.push_back(99); });
    ui.cancelTimer(cancelled);
    const auto start = ui.now();
    ui.advance(10ms);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ui.now() - start, 10ms);
}

// The parent fires at 10ms and its child is due 10ms later, at 20ms, so both fire within one 25ms
// advance.
TEST(ManualExecutorTest, ATimerPostedByATimerRunsWhenItsTimeComes) {
    testing::ManualExecutor ui;
    std::vector<Duration> firedAt;
    const auto start = ui.now();
    ui.postAfter(10ms, [&] {
        firedAt.push_back(ui.now() - start);
        ui.postAfter(10ms, [&] { firedAt.push_back(ui.now() - start); });
    });
    ui.advance(25ms);
    EXPECT_EQ(firedAt, (std::vector<Duration>{10ms, 20ms}));
    EXPECT_EQ(ui.now() - start, 25ms);
}

// The wall clock moves with the continuous clock: 100.0 plus 2s gives 102.0.
TEST(ManualExecutorTest, WallTimeMovesWithTheClock) {
    testing::ManualExecutor ui;
    ui.setWallNow(Date{100.0});
    ui.advance(2s);
    EXPECT_DOUBLE_EQ(ui.wallNow().secondsSinceReference, 102.0);
}

}  // namespace
}  // namespace orvanta
