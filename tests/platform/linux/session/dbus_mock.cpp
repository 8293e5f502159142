// Starting, calling and ending a python3-dbusmock process.
#include "dbus_mock.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QThread>

namespace orvanta::testing {

// Every bus use in this file goes through here: the constructor and destructor watch the mock's
// name on this connection, and call() sends on it. Bus::system gives the system bus and any other
// value the session bus.
QDBusConnection DBusMock::connection(Bus bus) {
    return bus == Bus::system ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
}

DBusMock::DBusMock(Bus bus, const QStringList& arguments, const QString& name) : bus_(bus), name_(name) {
    // python3 runs the dbusmock module, so everything after "-m dbusmock" is the module's own
    // arguments. "--system" goes before the caller's arguments.
    QStringList all{QStringLiteral("-m"), QStringLiteral("dbusmock")};
    if (bus == Bus::system) all << QStringLiteral("--system");
    all << arguments;
    // The mock logs every call on its standard output; show it only when asked.
    if (qEnvironmentVariableIsSet("ORVANTA_MOCK_OUTPUT")) {
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
    } else {
        // Only standard error reaches the test's output; standard output goes to the null device.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardOutputFile(QProcess::nullDevice());
    }
    process_.start(QStringLiteral("/usr/bin/python3"), all);
    // A failed start marks the test failed but still leaves the object constructed, so later
    // call()s fail on their own rather than crash.
    if (!process_.waitForStarted(10000)) {
        ADD_FAILURE() << "dbusmock did not start: " << process_.errorString().toStdString();
        return;
    }
    QDBusConnectionInterface* names = connection(bus).interface();
    const QDeadlineTimer deadline(20000);
    // Polls every 20 ms for up to 20 s. It stops early if the process has exited, since its name
    // can then never appear.
    while (!names->isServiceRegistered(name)) {
        if (deadline.hasExpired() || process_.state() != QProcess::Running) {
            ADD_FAILURE() << "dbusmock did not take " << name.toStdString();
            return;
        }
        QThread::msleep(20);
    }
}

DBusMock::~DBusMock() {
    // The mock gets SIGKILL with no chance to exit on its own; its names leave the bus once its
    // connection closes.
    process_.kill();
    process_.waitForFinished(10000);
    // Wait until the bus has seen the name go, so the next test starts clean.
    QDBusConnectionInterface* names = connection(bus_).interface();
    const QDeadlineTimer deadline(10000);
    while (names->isServiceRegistered(name_) && !deadline.hasExpired()) QThread::msleep(10);
}

QDBusMessage DBusMock::call(const QString& path, const QString& interface, const QString& method,
                            const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(name_, path, interface, method);
    message.setArguments(arguments);
    // Blocks for up to 10 s. An error reply or a timeout fails the test through EXPECT_EQ, but the
    // reply is still returned so the caller can look at it.
    const QDBusMessage reply = connection(bus_).call(message, QDBus::Block, 10000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
        << method.toStdString() << ": " << reply.errorMessage().toStdString();
    return reply;
}

}  // namespace orvanta::testing
