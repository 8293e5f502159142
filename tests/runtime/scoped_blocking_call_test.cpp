// Blocking marks: a marked call on the user-interface thread aborts unless an allowance names why.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "runtime/scoped_blocking_call.h"
#include "runtime/serial_queue.h"
#include "support/test_runtime.h"

namespace orvanta {
namespace {

class ScopedBlockingCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without thread checks a mark never aborts, so every death expectation below would fail;
        // skipping keeps builds without the flag passing.
        if (!threadChecksEnabled) GTEST_SKIP() << "built without ORVANTA_THREAD_CHECKS";
        // The threadsafe death-test style re-runs the test binary up to the death statement
        // instead of forking in the middle of a test, which matters here because several tests
        // start threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    testing::TestRuntime runtime;  // makes this thread the user-interface thread
};

// The mark lives for the whole function body, so each call to this function is one blocking call
// named "test: fsync".
void blockingCall() { ScopedBlockingCall blocking("test: fsync"); }

TEST_F(ScopedBlockingCallTest, AMarkedCallOnTheUserInterfaceThreadAbortsNamingTheCall) {
    EXPECT_DEATH(blockingCall(), "blocking call \\(test: fsync\\) on the user-interface thread");
}

TEST_F(ScopedBlockingCallTest, AnAllowanceCoversNestedCallsUntilItEnds) {
    {
        // Allowances nest. The innermost one is current, and ending it makes the outer reason
        // current again, as the checks after the inner scope show.
        ScopedAllowBlocking allow("the caller needs the answer synchronously");
        EXPECT_STREQ(currentBlockingAllowance(), "the caller needs the answer synchronously");
        {
            ScopedAllowBlocking inner("an inner reason");
            blockingCall();
            EXPECT_STREQ(currentBlockingAllowance(), "an inner reason");
        }
        blockingCall();
        EXPECT_STREQ(currentBlockingAllowance(), "the caller needs the answer synchronously");
    }
    EXPECT_EQ(currentBlockingAllowance(), nullptr);
    // Once every allowance has ended, the same call aborts again.
    EXPECT_DEATH(blockingCall(), "blocking call \\(test: fsync\\)");
}

TEST_F(ScopedBlockingCallTest, OtherThreadsMayBlockAndTheirAllowancesDoNotReachThisThread) {
    bool ran = false;
    // On a thread other than the user-interface thread, a mark passes without any allowance.
    std::thread([&] {
        blockingCall();
        ran = true;
    }).join();
    EXPECT_TRUE(ran);

    std::promise<void> holding;
    std::promise<void> release;
    std::thread other([&] {
        ScopedAllowBlocking allow("another thread's reason");
        holding.set_value();
        release.get_future().wait();
    });
    // Waiting here guarantees the other thread already holds its allowance when this thread reads
    // its own, so the nullptr shows that allowances are kept per thread.
    holding.get_future().wait();
    EXPECT_EQ(currentBlockingAllowance(), nullptr);  // the other thread's allowance is its own
    release.set_value();
    other.join();
}

TEST_F(ScopedBlockingCallTest, WithoutAnInstalledExecutorThereIsNoUserInterfaceThreadYet) {
    // With no main executor installed there is no user-interface thread, so the mark passes. The
    // executor is put back so the rest of the test sees the fixture's setup again.
    installMainExecutor(nullptr);
    blockingCall();
    installMainExecutor(&runtime.ui);
    SUCCEED();
}

TEST_F(ScopedBlockingCallTest, AnAllowanceNeedsAReason) {
    // An empty reason is rejected by aborting.
    EXPECT_DEATH({ ScopedAllowBlocking allow(""); }, "needs a reason");
}

TEST_F(ScopedBlockingCallTest, WaitingForASerialQueueIsABlockingCall) {
    SerialQueue queue("org.orvanta.Orvanta.test");
    int ran = 0;
    // From another thread, sync needs no allowance. On this thread it counts as the blocking call
    // named SerialQueue::sync and aborts unless an allowance covers it.
    std::thread([&] { queue.sync([&] { ++ran; }); }).join();
    {
        ScopedAllowBlocking allow("the test waits for the queue");
        queue.sync([&] { ++ran; });
    }
    EXPECT_EQ(ran, 2);
    EXPECT_DEATH(queue.sync([] {}), "blocking call \\(SerialQueue::sync\\)");
}

}  // namespace
}  // namespace orvanta
