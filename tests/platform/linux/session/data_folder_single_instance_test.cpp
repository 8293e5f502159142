// The data folder's single instance on two private buses
// (run_with_session_buses.sh; the second, there the system bus, stands in for
// another session's bus): the lock decides which start is the first whatever
// bus each sees, and is tried before any bus is connected; a later start on
// the first's bus reaches its handler on the test's (user-interface) thread,
// and a later start on another bus, on one it cannot reach or on none is
// still second and its ask fails, saying why in words; the holder queues for
// the name behind a connection that still has it; an ask returns only once
// Qt's D-Bus thread has done with its answer; the panel's name and object on
// their own.
#include "platform/linux/session/data_folder_single_instance.h"
#include "platform/linux/session/dbus_panel_handover.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "support/temporary_directory.h"

namespace orvanta {
namespace {

constexpr const char* bundle = "org.orvanta.Orvanta";
const std::string notOnThisBus = "it does not answer on this session bus (it may run in another session)";
const QString unreachableAddress = QStringLiteral("unix:path=/nonexistent/orvanta-bus");
using BusConnector = DataFolderSingleInstance::BusConnector;

// A connection of its own to the session bus, as another process would have.
QDBusConnection sessionConnection(const QString& label) {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, label);
}
// A connection to another bus than the session's.
QDBusConnection otherBusConnection(const QString& label) {
    return QDBusConnection::connectToBus(QDBusConnection::SystemBus, label);
}
// A connection to an address where no bus listens.
QDBusConnection unreachableConnection(const QString& label) {
    return QDBusConnection::connectToBus(unreachableAddress, label);
}

bool nameIsOwned() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromLatin1(bundle)).value();
}

void serveUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(30'000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
}

// Runs `ask` on a thread of its own while this thread's event loop serves
// the bus, as the first Orvanta's does; returns what the ask threw, if anything.
std::optional<std::string> askWhileServing(const std::function<void()>& ask) {
    std::atomic<bool> done = false;
    std::optional<std::string> failure;
    std::thread thread([&] {
        try {
            ask();
        } catch (const SingleInstanceError& error) {
            failure = error.what();
        }
        done = true;
    });
    serveUntil([&] { return done.load(); });
    thread.join();
    return failure;
}

class DataFolderSingleInstanceTest : public ::testing::Test {
protected:
    std::filesystem::path lockFile() const { return data.path() / "Orvanta" / "org.orvanta.Orvanta.lock"; }
    std::unique_ptr<DataFolderSingleInstance> start(BusConnector bus) {
        return std::make_unique<DataFolderSingleInstance>(lockFile(), std::move(bus), bundle);
    }
    testing::TemporaryDirectory data;
};

TEST_F(DataFolderSingleInstanceTest, ASecondStartOnTheSameBusAsksTheFirstForItsPanel) {
    auto first = start([] { return QDBusConnection::sessionBus(); });
    EXPECT_EQ(first->lockFile(), lockFile());
    ASSERT_EQ(first->claim(), InstanceClaim::first);
    EXPECT_TRUE(nameIsOwned());
    int requests = 0;
    Qt::HANDLE handledOn = nullptr;
    first->setShowPanelHandler([&] {
        ++requests;
        handledOn = QThread::currentThreadId();
    });

    auto second = start([] { return sessionConnection("second"); });
    ASSERT_EQ(second->claim(), InstanceClaim::second);
    EXPECT_EQ(askWhileServing([&] { second->askToShowPanel(); }), std::nullopt);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(handledOn, QThread::currentThreadId()) << "the handler runs on the thread that serves the bus";
    EXPECT_EQ(askWhileServing([&] { second->askToShowPanel(); }), std::nullopt);
    EXPECT_EQ(requests, 2) << "each ask is one request";
    second.reset();

    // The first ends: the name and the lock are free, and the next start is the first.
    first.reset();
    serveUntil([] { return !nameIsOwned(); });
    EXPECT_FALSE(nameIsOwned());
    auto third = start([] { return sessionConnection("third"); });
    EXPECT_EQ(third->claim(), InstanceClaim::first);
}

struct BusPairCase {
    const char* name;
    BusConnector firstBus;
    BusConnector secondBus;  // empty: no bus address
    std::string askFailure;
};

TEST_F(DataFolderSingleInstanceTest, WhateverBusEachSeesTheLockKeepsTheSecondOut) {
    const BusPairCase cases[] = {
        {"the first on the bus, the second without a bus address", [] { return QDBusConnection::sessionBus(); }, {},
         DataFolderSingleInstance::noBusAddressReason},
        {"the first on the bus, the second on one it cannot reach", [] { return QDBusConnection::sessionBus(); },
         [] { return unreachableConnection("second unreachable"); },
         std::string(DataFolderSingleInstance::unreachableBusReason) + " (" +
             unreachableConnection("second unreachable").lastError().message().toStdString() + ")"},
        {"the first without a bus address, the second on the bus", {},
         [] { return sessionConnection("second on the bus"); }, notOnThisBus},
        {"the first on one it cannot reach, the second on the bus", [] { return unreachableConnection("first"); },
         [] { return sessionConnection("second after an unreachable first"); }, notOnThisBus},
        {"the two on two buses", [] { return QDBusConnection::sessionBus(); },
         [] { return otherBusConnection("second on another bus"); }, notOnThisBus},
    };
    for (const BusPairCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = start(c.firstBus);
        ASSERT_EQ(first->claim(), InstanceClaim::first);
        int requests = 0;
        first->setShowPanelHandler([&] { ++requests; });

        auto second = start(c.secondBus);
        EXPECT_EQ(second->claim(), InstanceClaim::second);
        EXPECT_EQ(askWhileServing([&] { second->askToShowPanel(); }), c.askFailure);
        EXPECT_EQ(requests, 0);

        second.reset();
        first.reset();
        serveUntil([] { return !nameIsOwned(); });
    }
}

TEST_F(DataFolderSingleInstanceTest, TheLockIsTriedBeforeTheBusIsConnected) {
    int firstConnects = 0;
    auto first = start([&] {
        ++firstConnects;
        return QDBusConnection::sessionBus();
    });
    ASSERT_EQ(first->claim(), InstanceClaim::first);
    EXPECT_EQ(firstConnects, 1) << "the first offers its panel on its bus";
    EXPECT_TRUE(nameIsOwned());

    int secondConnects = 0;
    auto second = start([&] {
        ++secondConnects;
        return sessionConnection("second, connected late");
    });
    ASSERT_EQ(second->claim(), InstanceClaim::second);
    EXPECT_EQ(secondConnects, 0) << "a second start connects only to ask";
    EXPECT_EQ(askWhileServing([&] { second->askToShowPanel(); }), std::nullopt);
    EXPECT_EQ(askWhileServing([&] { second->askToShowPanel(); }), std::nullopt);
    EXPECT_EQ(secondConnects, 1) << "connected once";
    EXPECT_EQ(firstConnects, 1);
}

TEST_F(DataFolderSingleInstanceTest, TheHolderGetsTheNameOnceTheConnectionThatHadItLetsGo) {
    // An Orvanta that is still ending: its lock is gone, its name not yet.
    auto ending = std::make_unique<DBusPanelHandover>(sessionConnection("ending"), bundle);
    ASSERT_TRUE(ending->offer());

    auto first = start([] { return QDBusConnection::sessionBus(); });
    ASSERT_EQ(first->claim(), InstanceClaim::first) << "the lock decides, not the name";
    int requests = 0;
    first->setShowPanelHandler([&] { ++requests; });

    ending.reset();
    auto second = start([] { return sessionConnection("later"); });
    ASSERT_EQ(second->claim(), InstanceClaim::second);
    EXPECT_EQ(askWhileServing([&] { second->askToShowPanel(); }), std::nullopt);
    EXPECT_EQ(requests, 1) << "the ask reached the holder, which had queued for the name";
}

TEST_F(DataFolderSingleInstanceTest, ALockFileThatCannotBeUsedFailsTheClaim) {
    std::filesystem::create_directories(lockFile().parent_path());
    std::filesystem::create_symlink(data.path() / "elsewhere", lockFile());
    auto instance = start([] { return QDBusConnection::sessionBus(); });
    try {
        instance->claim();
        FAIL() << "claimed through a link";
    } catch (const SingleInstanceError& error) {
        EXPECT_EQ(std::string(error.what()), "cannot use the lock file " + lockFile().string() + ": it is a symbolic link");
    }
    EXPECT_FALSE(nameIsOwned()) << "without the lock there is no panel to offer";
}

TEST(DBusPanelHandoverTest, NamesItsObjectAfterTheBundle) {
    DBusPanelHandover handover(QDBusConnection::sessionBus(), bundle);
    EXPECT_EQ(handover.serviceName(), QStringLiteral("org.orvanta.Orvanta"));
    EXPECT_EQ(handover.objectPath(), QStringLiteral("/org/orvanta/Orvanta"));
}

// Qt wakes a caller blocked on a call while its D-Bus thread still handles
// the answer: a failed call is then announced on that thread. A start that
// ended right there would leave that running into the process's exit, where
// Qt's types are gone ("Trying to construct an instance of an invalid type").
// A slow listener to the announcement holds the thread for a while.
TEST(DBusPanelHandoverTest, AnAskReturnsOnlyOnceQtsBusThreadHasDoneWithTheAnswer) {
    QDBusConnection bus = sessionConnection("asker");
    ASSERT_NE(bus.interface()->thread(), QThread::currentThread()) << "Qt answers on a thread of its own";
    std::atomic<bool> announced = false;
    QObject::connect(
        bus.interface(), &QDBusConnectionInterface::callWithCallbackFailed, bus.interface(),
        [&](const QDBusError&, const QDBusMessage&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            announced = true;
        },
        Qt::DirectConnection);
    DBusPanelHandover asker(bus, bundle);  // nobody offers the panel on this bus
    for (int ask = 0; ask < 3; ++ask) {
        announced = false;
        try {
            asker.askToShowPanel();
            FAIL() << "nobody offers the panel, yet the ask succeeded";
        } catch (const SingleInstanceError& error) {
            EXPECT_EQ(std::string(error.what()), notOnThisBus);
        }
        EXPECT_TRUE(announced) << "the ask returned while Qt's D-Bus thread still handled its answer";
    }
}

TEST(DBusPanelHandoverTest, WithoutABusTheOfferSaysWhy) {
    DBusPanelHandover unreachable(unreachableConnection("none"), bundle);
    try {
        unreachable.offer();
        FAIL() << "offered without a bus";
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
