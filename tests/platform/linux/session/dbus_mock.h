// A python3-dbusmock process on one of the test's private buses, and calls
// into it: what the session backend's tests use to play logind, the screen
// saver and Mutter.
//
//   DBusMock logind(DBusMock::Bus::system, {"--template", "logind"}, "org.freedesktop.login1");
//   logind.call("/org/freedesktop/login1", DBusMock::mockInterface, "AddSession",
//               {"c1", "seat0", 1000u, "user", true});
//
// The constructor returns once the mock owns its name; the destructor ends
// the process. ORVANTA_MOCK_OUTPUT=1 shows the calls each mock logs.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace orvanta::testing {

class DBusMock {
public:
    enum class Bus { system, session };
    static constexpr const char* mockInterface = "org.freedesktop.DBus.Mock";

    // Starts `/usr/bin/python3 -m dbusmock` with `arguments` on `bus` and
    // waits until `name` is owned there.
    DBusMock(Bus bus, const QStringList& arguments, const QString& name);
    ~DBusMock();
    DBusMock(const DBusMock&) = delete;
    DBusMock& operator=(const DBusMock&) = delete;

    // Calls `method` on the mock and returns the reply; a failed call fails the test.
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {});

    // The bus the mock is on, as the test's own connection.
    static QDBusConnection connection(Bus bus);

private:
    Bus bus_;
    QString name_;
    QProcess process_;
};

}  // namespace orvanta::testing
