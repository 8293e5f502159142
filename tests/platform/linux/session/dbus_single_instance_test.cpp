// The D-Bus single instance on a private session bus
// (run_with_session_buses.sh): the first claim owns the bundle's name and
// offers ShowPanel, a claim on another connection (as another process would
// make it) finds the name taken and its ask reaches the first's handler on
// the test's (user-interface) thread; the name goes with the first, and an
// ask with nobody there fails with the bus's reason.
#include "platform/linux/session/dbus_single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace orvanta {
namespace {

constexpr const char* bundle = "org.orvanta.Orvanta";

// A connection of its own, as a second process would have.
QDBusConnection otherConnection(const QString& label) {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, label);
}

bool nameIsOwned() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromLatin1(bundle)).value();
}

// Runs `ask` on a thread of its own while this thread's event loop serves
// the bus, as the first Orvanta's does; returns what the ask threw, if anything.
std::optional<std::string> askWhileServing(SingleInstance& asker) {
    std::atomic<bool> done = false;
    std::optional<std::string> failure;
    std::thread thread([&] {
        try {
            asker.askToShowPanel();
        } catch (const SingleInstanceError& error) {
            failure = error.what();
        }
        done = true;
    });
    const QDeadlineTimer deadline(30'000);
    while (!done && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    thread.join();
    return failure;
}

TEST(DBusSingleInstanceTest, TheSecondAsksTheFirstForItsPanel) {
    auto first = std::make_unique<DBusSingleInstance>(QDBusConnection::sessionBus(), bundle);
    EXPECT_EQ(first->serviceName(), QStringLiteral("org.orvanta.Orvanta"));
    EXPECT_EQ(first->objectPath(), QStringLiteral("/org/orvanta/Orvanta"));
    ASSERT_EQ(first->claim(), InstanceClaim::first);
    EXPECT_TRUE(nameIsOwned());
    int requests = 0;
    Qt::HANDLE handledOn = nullptr;
    first->setShowPanelHandler([&] {
        ++requests;
        handledOn = QThread::currentThreadId();
    });

    DBusSingleInstance second(otherConnection("second"), bundle);
    ASSERT_EQ(second.claim(), InstanceClaim::second);
    EXPECT_EQ(askWhileServing(second), std::nullopt);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(handledOn, QThread::currentThreadId()) << "the handler runs on the thread that serves the bus";

    EXPECT_EQ(askWhileServing(second), std::nullopt);
    EXPECT_EQ(requests, 2) << "each ask is one request";

    // The first ends: the name is free, and the next start is the first.
    first.reset();
    const QDeadlineTimer deadline(10'000);
    while (nameIsOwned() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(nameIsOwned());
    DBusSingleInstance third(otherConnection("third"), bundle);
    EXPECT_EQ(third.claim(), InstanceClaim::first);
}

TEST(DBusSingleInstanceTest, WithoutAHandlerTheAskIsStillAnswered) {
    DBusSingleInstance first(QDBusConnection::sessionBus(), bundle);
    ASSERT_EQ(first.claim(), InstanceClaim::first);
    DBusSingleInstance second(otherConnection("unhandled"), bundle);
    ASSERT_EQ(second.claim(), InstanceClaim::second);
    EXPECT_EQ(askWhileServing(second), std::nullopt);
}

TEST(DBusSingleInstanceTest, AnAskWithNobodyThereFails) {
    DBusSingleInstance lonely(otherConnection("lonely"), bundle);
    const std::optional<std::string> failure = askWhileServing(lonely);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->rfind("org.freedesktop.DBus.Error.ServiceUnknown: ", 0), 0u) << *failure;
}

TEST(DBusSingleInstanceTest, WithoutABusTheClaimSaysWhy) {
    DBusSingleInstance unreachable(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/orvanta-bus"), QStringLiteral("none")),
        bundle);
    try {
        unreachable.claim();
        FAIL() << "claimed without a bus";
    } catch (const SingleInstanceError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("no session bus: ", 0), 0u) << error.what();
    }
}

}  // namespace
}  // namespace orvanta

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
