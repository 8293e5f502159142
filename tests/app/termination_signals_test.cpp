// SIGTERM and SIGINT, raised in this process (on this thread and on another),
// are noted as requests at once and reach the quit handler on the
// user-interface thread through the event loop, once per signal, also one
// raised before the handler existed; a request made before the event loop
// runs keeps the loop from running (a quit while no loop runs is dropped by
// Qt); the earlier handling comes back when the object goes, and a second
// object while one is installed is refused.
#include "app/termination_signals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <stdexcept>
#include <thread>

namespace orvanta {
namespace {

// Serves this thread's event loop until `quits` reaches `count` or 10 s pass.
void serveUntilQuits(const int& quits, int count) {
    const QDeadlineTimer deadline(10'000);
    while (quits < count && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void (*handlerOf(int signal))(int) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

// Ends a loop that would otherwise run on: the test then sees its status.
class LoopWatchdog {
public:
    static constexpr int status = 99;
    LoopWatchdog() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] { QCoreApplication::exit(status); });
        timer_.start(10'000);
    }

private:
    QTimer timer_;
};

TEST(TerminationSignalsTest, EachSignalIsARequestAndQuitsOnTheUserInterfaceThread) {
    const TerminationSignals signals;
    int quits = 0;
    Qt::HANDLE quitOn = nullptr;
    const TerminationSignals::QuitOnRequest quitOnRequest(signals, [&] {
        ++quits;
        quitOn = QThread::currentThreadId();
    });
    EXPECT_FALSE(signals.requested());
    EXPECT_EQ(quits, 0);

    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(signals.requested()) << "noted by the handler, before any event loop turns";
    serveUntilQuits(quits, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(quitOn, QThread::currentThreadId());

    std::thread elsewhere([] { std::raise(SIGINT); });  // delivered to that thread
    elsewhere.join();
    serveUntilQuits(quits, 2);
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(quitOn, QThread::currentThreadId());

    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(quits, 2) << "one signal, one quit";
}

TEST(TerminationSignalsTest, ASignalBeforeTheQuitHandlerReachesItAtTheFirstTurn) {
    const TerminationSignals signals;
    ASSERT_EQ(std::raise(SIGINT), 0);  // while starting: no handler of the quit yet
    EXPECT_TRUE(signals.requested());

    int quits = 0;
    const TerminationSignals::QuitOnRequest quitOnRequest(signals, [&] { ++quits; });
    serveUntilQuits(quits, 1);
    EXPECT_EQ(quits, 1);
}

TEST(TerminationSignalsTest, ARequestBeforeTheLoopKeepsTheLoopFromRunning) {
    const TerminationSignals signals;
    const TerminationSignals::QuitOnRequest quitOnRequest(signals, [] { QCoreApplication::quit(); });
    ASSERT_EQ(std::raise(SIGTERM), 0);
    // Something turns the loop before it runs: the quit comes, and Qt drops it.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);

    const LoopWatchdog watchdog;
    EXPECT_EQ(signals.runEventLoop(), 0) << "the loop ran on after the request";
}

TEST(TerminationSignalsTest, ASignalWhileTheLoopRunsEndsItWithStatusZero) {
    const TerminationSignals signals;
    const TerminationSignals::QuitOnRequest quitOnRequest(signals, [] { QCoreApplication::quit(); });
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });

    const LoopWatchdog watchdog;
    EXPECT_EQ(signals.runEventLoop(), 0);
    EXPECT_TRUE(signals.requested());
}

TEST(TerminationSignalsTest, TheEarlierHandlingComesBackAndOnlyOneIsInstalled) {
    const auto termBefore = handlerOf(SIGTERM);
    const auto intBefore = handlerOf(SIGINT);
    {
        const TerminationSignals installed;
        EXPECT_NE(handlerOf(SIGTERM), termBefore);
        EXPECT_NE(handlerOf(SIGINT), intBefore);
        EXPECT_THROW(TerminationSignals(), std::logic_error);
        EXPECT_NE(handlerOf(SIGTERM), termBefore) << "the refused second one changed nothing";
    }
    EXPECT_EQ(handlerOf(SIGTERM), termBefore);
    EXPECT_EQ(handlerOf(SIGINT), intBefore);
}

TEST(TerminationSignalsTest, EachObjectStartsWithoutARequest) {
    {
        const TerminationSignals first;
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_TRUE(first.requested());
    }
    const TerminationSignals second;
    EXPECT_FALSE(second.requested());
}

}  // namespace
}  // namespace orvanta
