// The Qt executor under a real QCoreApplication: the executors' ordering suite,
// timers on the real event loop, a timer due across a suspend, and the one
// queued wake-up.
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "runtime/executor_ordering_suite.h"
#include "runtime/qt/qt_executor.h"

using namespace std::chrono_literals;

namespace orvanta::testing {
namespace {

// One application for the whole program, made on the main thread at first use
// and kept until the process ends.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "runtime_qt_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// A continuous clock that a test can move forward by hand: `base()` plus
// whatever the test added. Shared with the executor, which reads it from any thread.
class SteerableClock {
public:
    // `followsSystem`: the base is the real continuous clock, so real timers
    // run; otherwise it stands still at one hour after boot (virtual time).
    explicit SteerableClock(bool followsSystem)
        : state_(std::make_shared<State>()) {
        state_->followsSystem = followsSystem;
    }

    QtExecutor::Clocks clocks() const {
        return {[state = state_] { return state->now(); }, systemWallNow};
    }
    ContinuousInstant now() const { return state_->now(); }
    // Moves the continuous clock forward by `d` while the monotonic one stands still.
    void jump(Duration d) { state_->offset.fetch_add(d.count()); }
    // Moves the clock to `instant` unless it is there already.
    void moveTo(ContinuousInstant instant) {
        const Duration behind = instant - now();
        if (behind > Duration::zero()) jump(behind);
    }

private:
    struct State {
        bool followsSystem = false;
        std::atomic<Duration::rep> offset{0};
        ContinuousInstant now() const {
            const ContinuousInstant base = followsSystem ? systemContinuousNow() : ContinuousInstant{1h};
            return base + Duration(offset.load());
        }
    };
    std::shared_ptr<State> state_;
};

// Runs the Qt event loop until `done()` holds or `limit` of real time has passed.
bool runEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(1ms);
    QTimer::singleShot(limit, &loop, [&loop] { loop.quit(); });
    loop.exec();
    return done();
}

// Makes the application before the executor: the executor's timer needs the
// thread's event dispatcher.
struct WithApplication {
    WithApplication() { application(); }
};

// Drives a Qt executor on virtual time for the ordering suite: the continuous
// clock stands still until the test advances it, and every step is a jump of
// the continuous clock followed by rearmAfterWake, as after a suspend.
class QtDriver : private WithApplication {
public:
    QtDriver() : clock_(false), executor_(clock_.clocks()) {}

    Executor& executor() { return executor_; }

    // False (and a test failure) when ready work did not run within two seconds.
    bool runUntilIdle() {
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (executor_.hasReadyWorkForTesting()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the Qt executor did not run its ready work within 2 s";
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    void advance(Duration delta) {
        const ContinuousInstant target = clock_.now() + delta;
        for (;;) {
            if (!runUntilIdle()) return;
            const std::optional<ContinuousInstant> due = executor_.nextDueForTesting();
            if (!due || *due > target) break;
            clock_.moveTo(*due);
            executor_.rearmAfterWake();
        }
        clock_.moveTo(target);
        executor_.rearmAfterWake();
        runUntilIdle();
    }

private:
    SteerableClock clock_;
    QtExecutor executor_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Qt, ExecutorOrderingTest, ::testing::Types<QtDriver>);

// The executor on the real continuous clock, which a test can also make jump.
class QtExecutorTest : public ::testing::Test, private WithApplication {
protected:
    SteerableClock clock{true};
    QtExecutor executor{clock.clocks()};
};

TEST_F(QtExecutorTest, ATimerFiresByItselfOnTheEventLoopOnceItsDelayHasPassed) {
    const ContinuousInstant start = executor.now();
    std::optional<ContinuousInstant> firedAt;
    executor.postAfter(20ms, [&] { firedAt = executor.now(); });
    EXPECT_TRUE(runEventLoopUntil([&] { return firedAt.has_value(); }, 2s));
    ASSERT_TRUE(firedAt);
    EXPECT_GE(*firedAt - start, 20ms);
}

TEST_F(QtExecutorTest, ATimerDueAcrossASuspendRunsOnceReArmedAfterTheWake) {
    bool fired = false;
    executor.postAfter(10s, [&] { fired = true; });
    QCoreApplication::processEvents();  // the timer is armed for ten seconds of the monotonic clock

    clock.jump(10s);  // the machine slept: the continuous clock counted ten seconds, the monotonic one did not
    EXPECT_TRUE(executor.hasReadyWorkForTesting());
    EXPECT_FALSE(runEventLoopUntil([&] { return fired; }, 50ms));  // still armed for the monotonic clock

    executor.rearmAfterWake();
    EXPECT_TRUE(runEventLoopUntil([&] { return fired; }, 2s));
}

TEST_F(QtExecutorTest, AReArmAskedForFromAnotherThreadHappensOnTheEventLoop) {
    bool fired = false;
    executor.postAfter(1h, [&] { fired = true; });
    QCoreApplication::processEvents();
    clock.jump(1h);
    std::thread([this] { executor.rearmAfterWake(); }).join();
    EXPECT_TRUE(runEventLoopUntil([&] { return fired; }, 2s));
}

// Counts the queued calls delivered to any object of the application.
class QueuedCallCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MetaCall) ++count;
        return QObject::eventFilter(watched, event);
    }
    int count = 0;
};

TEST_F(QtExecutorTest, ABurstOfPostsFromAnotherThreadQueuesOneWakeUp) {
    QCoreApplication::processEvents();
    QueuedCallCounter counter;
    application().installEventFilter(&counter);
    int ran = 0;
    std::thread([&] {
        for (int i = 0; i < 1000; ++i) executor.post([&] { ++ran; });
    }).join();
    EXPECT_TRUE(runEventLoopUntil([&] { return ran == 1000; }, 2s));
    application().removeEventFilter(&counter);
    EXPECT_EQ(counter.count, 1);
}

TEST_F(QtExecutorTest, AJobThatThrowsIsReportedAndTheNextJobStillRuns) {
    bool nextRan = false;
    executor.post([] { throw std::runtime_error("broken job"); });
    executor.post([&] { nextRan = true; });
    ::testing::internal::CaptureStderr();
    const bool ran = runEventLoopUntil([&] { return nextRan; }, 2s);
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ran);
    EXPECT_NE(reported.find("broken job"), std::string::npos) << reported;
}

TEST_F(QtExecutorTest, DestroyingTheExecutorDropsItsWorkUnrun) {
    int ran = 0;
    {
        QtExecutor doomed(clock.clocks());
        doomed.post([&] { ++ran; });
        doomed.postAfter(1ms, [&] { ++ran; });
    }
    runEventLoopUntil([] { return false; }, 20ms);  // a wake-up queued for it must not run
    EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace orvanta::testing
