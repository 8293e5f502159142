// SerialQueue ordering and sync, LockedValue under contention.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runtime/locked_value.h"
#include "runtime/serial_queue.h"

namespace orvanta {
namespace {

// Each of the 100 async jobs records its index and the thread it ran on. The trailing empty sync
// returns only after all earlier jobs have run.
TEST(SerialQueueTest, JobsRunInSubmissionOrderOnOneThread) {
    SerialQueue queue("test.queue");
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 100; ++i) {
        queue.async([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    }
    // Without this wait, the vectors would be read while the queue's thread may still be writing
    // them.
    queue.sync([] {});
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    // Every job ran on one thread, and that thread is not the test's thread.
    for (const auto& id : threads) EXPECT_EQ(id, threads.front());
    EXPECT_NE(threads.front(), std::this_thread::get_id());
}

TEST(SerialQueueTest, SyncReturnsAfterEarlierJobsAndRethrows) {
    SerialQueue queue("test.sync");
    int value = 0;
    queue.async([&] { value = 1; });
    // The async job sets value from 0 to 1, then sync multiplies it by 10, giving 10. A result of
    // 0 would mean sync ran before the earlier job.
    queue.sync([&] { value *= 10; });
    EXPECT_EQ(value, 10);
    // An exception thrown inside a sync job comes back out of sync on the caller's thread.
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("x"); }), std::runtime_error);
    bool isCurrent = false;
    // isCurrent is true only when asked from the queue's own thread.
    queue.sync([&] { isCurrent = queue.isCurrent(); });
    EXPECT_TRUE(isCurrent);
    EXPECT_FALSE(queue.isCurrent());
}

// Leaving the scope destroys the queue while jobs may still be pending, and all ten must have run
// by the time the destructor returns.
TEST(SerialQueueTest, DestructionRunsWhatIsStillQueued) {
    int ran = 0;
    {
        SerialQueue queue("test.drain");
        for (int i = 0; i < 10; ++i) queue.async([&] { ++ran; });
    }
    EXPECT_EQ(ran, 10);
}

TEST(SerialQueueTest, AJobThatThrowsIsReportedAndTheQueueGoesOn) {
    ::testing::internal::CaptureStderr();
    bool ranAfter = false;
    {
        SerialQueue queue("test.failing");
        queue.async([] { throw std::runtime_error("disk went away"); });
        // A thrown value that is not an exception is reported as an unknown exception, with no
        // message.
        queue.async([] { throw 7; });
        queue.async([&] { ranAfter = true; });
        // The sync waits for the three earlier jobs before the scope ends and stderr is read.
        queue.sync([] {});
    }
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ranAfter);
    EXPECT_NE(report.find("orvanta: a job on test.failing ended with"), std::string::npos) << report;
    EXPECT_NE(report.find("disk went away"), std::string::npos) << report;
    EXPECT_NE(report.find("orvanta: a job on test.failing ended with an unknown exception"), std::string::npos)
        << report;
}

TEST(LockedValueTest, ConcurrentIncrementsAreNotLost) {
    LockedValue<int> counter{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // Four threads doing 1000 locked increments each must total 4000; a lost update would
            // show a smaller count.
            for (int i = 0; i < 1000; ++i) counter.withLock([](int& v) { ++v; });
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(counter.get(), 4000);
    counter.set(7);
    EXPECT_EQ(counter.get(), 7);
}

}  // namespace
}  // namespace orvanta
