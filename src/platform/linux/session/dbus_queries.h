// The synchronous questions the session backend asks over D-Bus: each one
// blocks for at most the given timeout and answers nothing on any error (no
// bus, no such service or object, a reply of another type).
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <cstdint>
#include <optional>

namespace orvanta::DBusQueries {

// Whether `name` has an owner on the bus.
bool nameHasOwner(const QDBusConnection& bus, const QString& name, std::chrono::milliseconds timeout);

std::optional<bool> boolProperty(const QDBusConnection& bus, const QString& service, const QString& path,
                                 const QString& interface, const QString& property, std::chrono::milliseconds timeout);
std::optional<int> intProperty(const QDBusConnection& bus, const QString& service, const QString& path,
                               const QString& interface, const QString& property, std::chrono::milliseconds timeout);

// Every property of `interface` (GetAll), by name.
std::optional<QVariantMap> allProperties(const QDBusConnection& bus, const QString& service, const QString& path,
                                         const QString& interface, std::chrono::milliseconds timeout);

// A logind session and its LockedHint as read when it was found.
struct LoginSession {
    QString path;
    bool lockedHint = false;
};

// The first of these logind sessions whose LockedHint can be read: the one
// named `sessionId` (when not empty), the session of `pid`, the graphical
// session of `uid`.
std::optional<LoginSession> findLoginSession(const QDBusConnection& system, const QString& sessionId,
                                             std::uint32_t pid, std::uint32_t uid, std::chrono::milliseconds timeout);

// GetActive of a screen saver service at `path`, whose interface has the service's name.
std::optional<bool> screenSaverActive(const QDBusConnection& session, const QString& service, const QString& path,
                                      std::chrono::milliseconds timeout);

}  // namespace orvanta::DBusQueries
