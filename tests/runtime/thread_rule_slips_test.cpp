// Broken threading rules with a slip log installed: each place is logged once and the program carries on;
// without one (the tests, the checked builds) the same slips abort.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runtime/observable.h"
#include "runtime/scoped_blocking_call.h"
#include "runtime/thread_rule_slips.h"
#include "support/test_runtime.h"

namespace orvanta {
namespace {

// Skipped without thread checks, and death tests use the threadsafe style because tests here start
// threads. lines receives every message the slip log hands to its sink.
class ThreadRuleSlipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!threadChecksEnabled) GTEST_SKIP() << "built without ORVANTA_THREAD_CHECKS";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    testing::TestRuntime runtime;  // makes this thread the user-interface thread
    std::vector<std::string> lines;
    // The sink appends to lines, so tests can compare exact messages and counts.
    ThreadRuleSlipLog::Sink collect() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

void blockingCall(const char* what) { ScopedBlockingCall blocking(what); }

TEST_F(ThreadRuleSlipsTest, ABlockingCallOnTheUserInterfaceThreadIsLoggedNamingItAndGoesOn) {
    bool returned = false;
    {
        // While a slip log exists, a slip is passed to its sink and the call returns instead of
        // aborting.
        ThreadRuleSlipLog slips(collect());
        blockingCall("test: fsync");
        returned = true;
    }
    EXPECT_TRUE(returned);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "thread check: blocking call (test: fsync) on the user-interface thread; carrying on");
}

TEST_F(ThreadRuleSlipsTest, StateTouchedOffTheUserInterfaceThreadIsLoggedNamingTheFunctionAndIsStillSet) {
    Observable<int> value{0};
    {
        ThreadRuleSlipLog slips(collect());
        // The setter and the notification it sends both run on the other thread and are reported
        // as two separate lines; the value is still stored.
        std::thread([&] { value.set(1); }).join();
    }
    EXPECT_EQ(value.get(), 1);
    // The setter and the notification it sends are two places.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "thread check: Observable::set called off the user-interface thread; carrying on",
                         "thread check: Observable::notify called off the user-interface thread; carrying on",
                     }));
}

TEST_F(ThreadRuleSlipsTest, EachPlaceIsLoggedOnceHoweverOftenItSlips) {
    ThreadRuleSlipLog slips(collect());
    // Thirty rounds of the same two calls yield exactly two lines, one per distinct name given to
    // the mark, in the order first seen.
    for (int frame = 0; frame < 30; ++frame) {
        blockingCall("test: fsync");
        blockingCall("test: read an item");
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "thread check: blocking call (test: fsync) on the user-interface thread; carrying on",
                         "thread check: blocking call (test: read an item) on the user-interface thread; carrying on",
                     }));
}

TEST_F(ThreadRuleSlipsTest, AllowedAndOffThreadBlockingCallsAreNoSlips) {
    ThreadRuleSlipLog slips(collect());
    {
        ScopedAllowBlocking allow("the test needs the answer synchronously");
        // An allowance on this thread, and a mark on another thread, are not slips, so the sink
        // receives nothing.
        blockingCall("test: fsync");
    }
    std::thread([] { blockingCall("test: fsync"); }).join();
    EXPECT_TRUE(lines.empty());
}

TEST_F(ThreadRuleSlipsTest, ASinkThatFailsDoesNotStopTheProgram) {
    // When the sink throws, the slip is still written to stderr with an "orvanta: " prefix and a
    // newline, and the call returns normally.
    ThreadRuleSlipLog slips([](const std::string&) { throw std::runtime_error("no log yet"); });
    ::testing::internal::CaptureStderr();
    blockingCall("test: fsync");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "orvanta: thread check: blocking call (test: fsync) on the user-interface thread; carrying on\n");
}

TEST_F(ThreadRuleSlipsTest, OnlyOneSlipLogAtATimeAndWithoutOneASlipAbortsAgain) {
    {
        ThreadRuleSlipLog slips(collect());
        // A second log while one exists throws logic_error and leaves the first installed, so the
        // slip that follows still reaches lines.
        EXPECT_THROW(ThreadRuleSlipLog second(collect()), std::logic_error);
        blockingCall("test: fsync");
    }
    EXPECT_EQ(lines.size(), 1u);
    // Once the only log has been destroyed, slips abort again.
    EXPECT_DEATH(blockingCall("test: fsync"), "blocking call \\(test: fsync\\) on the user-interface thread");
}

}  // namespace
}  // namespace orvanta
