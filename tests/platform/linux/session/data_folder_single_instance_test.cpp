// The data folder's single instance on two private buses
// (run_with_session_buses.sh; the second, there the system bus, stands in for
// another session's bus): the lock decides which start is the first whatever
// bus each sees, a later start on the first's bus reaches its handler on the
// test's (user-interface) thread, and a later start on another bus or on none
// is still second and its ask fails with the reason; the holder queues for the
// name behind a connection that still has it; the panel's name and object on
// their own.
#include "platform/linux/session/data_folder_single_instance.h"
#include "platform/linux/session/dbus_panel_handover.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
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
const std::string noAnswer =
    "org.freedesktop.DBus.Error.ServiceUnknown: The name org.orvanta.Orvanta was not provided by any .service files";

// A connection of its own to the session bus, as another process would have.
QDBusConnection sessionConnection(const QString& label) {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, label);
}
// A connection to another bus than the session's.
QDBusConnection otherBusConnection(const QString& label) {
    return QDBusConnection::connectToBus(QDBusConnection::SystemBus, label);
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
    std::unique_ptr<DataFolderSingleInstance> start(std::optional<QDBusConnection> bus) {
        return std::make_unique<DataFolderSingleInstance>(lockFile(), std::move(bus), bundle);
    }
    testing::TemporaryDirectory data;
};

TEST_F(DataFolderSingleInstanceTest, ASecondStartOnTheSameBusAsksTheFirstForItsPanel) {
    auto first = start(QDBusConnection::sessionBus());
    EXPECT_EQ(first->lockFile(), lockFile());
    ASSERT_EQ(first->claim(), InstanceClaim::first);
    EXPECT_TRUE(nameIsOwned());
    int requests = 0;
    Qt::HANDLE handledOn = nullptr;
    first->setShowPanelHandler([&] {
        ++requests;
        handledOn = QThread::currentThreadId();
    });

    auto second = start(sessionConnection("second"));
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
    auto third = start(sessionConnection("third"));
    EXPECT_EQ(third->claim(), InstanceClaim::first);
}

struct BusPairCase {
    const char* name;
    std::function<std::optional<QDBusConnection>()> firstBus;
    std::function<std::optional<QDBusConnection>()> secondBus;
    std::string askFailure;
};

TEST_F(DataFolderSingleInstanceTest, WhateverBusEachSeesTheLockKeepsTheSecondOut) {
    const BusPairCase cases[] = {
        {"the first on the bus, the second on none", [] { return QDBusConnection::sessionBus(); },
         [] { return std::nullopt; }, DataFolderSingleInstance::noBusReason},
        {"the first on none, the second on the bus", [] { return std::nullopt; },
         [] { return sessionConnection("second on the bus"); }, noAnswer},
        {"the two on two buses", [] { return QDBusConnection::sessionBus(); },
         [] { return otherBusConnection("second on another bus"); }, noAnswer},
    };
    for (const BusPairCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = start(c.firstBus());
        ASSERT_EQ(first->claim(), InstanceClaim::first);
        int requests = 0;
        first->setShowPanelHandler([&] { ++requests; });

        auto second = start(c.secondBus());
        EXPECT_EQ(second->claim(), InstanceClaim::second);
        EXPECT_EQ(askWhileServing([&] { second->askToShowPanel(); }), c.askFailure);
        EXPECT_EQ(requests, 0);

        second.reset();
        first.reset();
        serveUntil([] { return !nameIsOwned(); });
    }
}

TEST_F(DataFolderSingleInstanceTest, TheHolderGetsTheNameOnceTheConnectionThatHadItLetsGo) {
    // An Orvanta that is still ending: its lock is gone, its name not yet.
    auto ending = std::make_unique<DBusPanelHandover>(sessionConnection("ending"), bundle);
    ASSERT_TRUE(ending->offer());

    auto first = start(QDBusConnection::sessionBus());
    ASSERT_EQ(first->claim(), InstanceClaim::first) << "the lock decides, not the name";
    int requests = 0;
    first->setShowPanelHandler([&] { ++requests; });

    ending.reset();
    auto second = start(sessionConnection("later"));
    ASSERT_EQ(second->claim(), InstanceClaim::second);
    EXPECT_EQ(askWhileServing([&] { second->askToShowPanel(); }), std::nullopt);
    EXPECT_EQ(requests, 1) << "the ask reached the holder, which had queued for the name";
}

TEST_F(DataFolderSingleInstanceTest, ALockFileThatCannotBeUsedFailsTheClaim) {
    std::filesystem::create_directories(lockFile().parent_path());
    std::filesystem::create_symlink(data.path() / "elsewhere", lockFile());
    auto instance = start(QDBusConnection::sessionBus());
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

TEST(DBusPanelHandoverTest, WithoutABusTheOfferSaysWhy) {
    DBusPanelHandover unreachable(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/orvanta-bus"), QStringLiteral("none")),
        bundle);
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
