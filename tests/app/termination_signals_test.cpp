// SIGTERM and SIGINT, raised in this process (on this thread and on another),
// reach the quit handler on the user-interface thread through the event loop,
// once per signal; the earlier handling comes back when the object goes, and
// a second object while one is installed is refused.
#include "app/termination_signals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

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

TEST(TerminationSignalsTest, EachSignalQuitsOnTheUserInterfaceThread) {
    int quits = 0;
    Qt::HANDLE quitOn = nullptr;
    const TerminationSignals signalsQuit([&] {
        ++quits;
        quitOn = QThread::currentThreadId();
    });
    EXPECT_EQ(quits, 0);

    ASSERT_EQ(std::raise(SIGTERM), 0);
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

TEST(TerminationSignalsTest, TheEarlierHandlingComesBackAndOnlyOneIsInstalled) {
    const auto termBefore = handlerOf(SIGTERM);
    const auto intBefore = handlerOf(SIGINT);
    {
        const TerminationSignals installed([] {});
        EXPECT_NE(handlerOf(SIGTERM), termBefore);
        EXPECT_NE(handlerOf(SIGINT), intBefore);
        EXPECT_THROW(TerminationSignals([] {}), std::logic_error);
        EXPECT_NE(handlerOf(SIGTERM), termBefore) << "the refused second one changed nothing";
    }
    EXPECT_EQ(handlerOf(SIGTERM), termBefore);
    EXPECT_EQ(handlerOf(SIGINT), intBefore);
}

}  // namespace
}  // namespace orvanta
