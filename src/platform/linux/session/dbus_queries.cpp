// Blocking D-Bus calls with a timeout, answering nothing on any error.
#include "platform/linux/session/dbus_queries.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QVariant>

#include "platform/linux/session/dbus_names.h"
#include "runtime/scoped_blocking_call.h"

namespace orvanta::DBusQueries {

namespace {

// The reply's arguments, or nothing when the call failed.
std::optional<QList<QVariant>> call(const QDBusConnection& bus, const QString& service, const QString& path,
                                    const QString& interface, const QString& method, const QList<QVariant>& arguments,
                                    std::chrono::milliseconds timeout) {
    // A disconnected bus answers nothing at once, so no call is made and no timeout is spent.
    if (!bus.isConnected()) return std::nullopt;
    // Marked here, not only at SessionEvents::isScreenLocked: the backend's
    // start-up reads and the keyboard's localed read reach these calls
    // without passing a seam front.
    ScopedBlockingCall blocking("D-Bus: a method call to logind, localed or a desktop service");
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // QDBus::Block waits for the reply for at most the timeout, whose millisecond count is
    // narrowed to int for Qt.
    const QDBusMessage reply = bus.call(message, QDBus::Block, static_cast<int>(timeout.count()));
    // Error replies, timeouts included, and any message that is not a method reply all become
    // nullopt.
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    return reply.arguments();
}

std::optional<QVariant> property(const QDBusConnection& bus, const QString& service, const QString& path,
                                 const QString& interface, const QString& name, std::chrono::milliseconds timeout) {
    // Properties.Get takes (interface, name) and answers one variant that wraps the value.
    const auto reply = call(bus, service, path, DBusNames::propertiesInterface, QStringLiteral("Get"),
                            {interface, name}, timeout);
    if (!reply || reply->size() != 1) return std::nullopt;
    // The single argument is unwrapped from QDBusVariant; the typed readers then check the inner
    // type, so a reply of another shape is rejected there.
    return reply->front().value<QDBusVariant>().variant();
}

std::optional<QString> objectPathReply(const std::optional<QList<QVariant>>& reply) {
    // Accepts only a one-argument reply that holds an object path, as GetUser, GetSession and
    // GetSessionByPID answer.
    if (!reply || reply->size() != 1 || reply->front().userType() != qMetaTypeId<QDBusObjectPath>()) {
        return std::nullopt;
    }
    return reply->front().value<QDBusObjectPath>().path();
}

// The session path of the user's Display property, a (session id, object path) pair.
std::optional<QString> displaySessionOf(const QDBusConnection& system, std::uint32_t uid,
                                        std::chrono::milliseconds timeout) {
    // GetUser maps the uid to the user's object path; a uid that logind does not know ends the
    // search here.
    const auto user = objectPathReply(call(system, DBusNames::login1Service, DBusNames::login1Path,
                                           DBusNames::managerInterface, QStringLiteral("GetUser"),
                                           {QVariant::fromValue(uid)}, timeout));
    if (!user) return std::nullopt;
    const auto display =
        property(system, DBusNames::login1Service, *user, DBusNames::userInterface, DBusNames::displayProperty, timeout);
    // A structured property arrives still marshalled, as a QDBusArgument, so it is read field by
    // field below.
    if (!display || display->userType() != qMetaTypeId<QDBusArgument>()) return std::nullopt;
    const QDBusArgument argument = display->value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::StructureType) return std::nullopt;
    QString id;
    QDBusObjectPath path;
    argument.beginStructure();
    // The pair is read in its signature order: the session id string first, then the object path.
    argument >> id >> path;
    argument.endStructure();
    // logind writes ("", "/") when the user has no graphical session.
    if (id.isEmpty() || path.path() == QLatin1String("/")) return std::nullopt;
    return path.path();
}

}  // namespace

bool nameHasOwner(const QDBusConnection& bus, const QString& name, std::chrono::milliseconds timeout) {
    const auto reply = call(bus, DBusNames::dbusService, QStringLiteral("/org/freedesktop/DBus"), DBusNames::dbusService,
                            QStringLiteral("NameHasOwner"), {name}, timeout);
    // Anything but a one-boolean reply counts as no owner, so a failed call reads as false rather
    // than as unknown.
    return reply && reply->size() == 1 && reply->front().typeId() == QMetaType::Bool && reply->front().toBool();
}

std::optional<bool> boolProperty(const QDBusConnection& bus, const QString& service, const QString& path,
                                 const QString& interface, const QString& name, std::chrono::milliseconds timeout) {
    const auto value = property(bus, service, path, interface, name, timeout);
    // The type must match exactly: a property of any other type yields nullopt, not a conversion.
    if (!value || value->typeId() != QMetaType::Bool) return std::nullopt;
    return value->toBool();
}

std::optional<int> intProperty(const QDBusConnection& bus, const QString& service, const QString& path,
                               const QString& interface, const QString& name, std::chrono::milliseconds timeout) {
    const auto value = property(bus, service, path, interface, name, timeout);
    // Only a signed 32-bit integer is accepted; other integer types give nullopt.
    if (!value || value->typeId() != QMetaType::Int) return std::nullopt;
    return value->toInt();
}

std::optional<QVariantMap> allProperties(const QDBusConnection& bus, const QString& service, const QString& path,
                                         const QString& interface, std::chrono::milliseconds timeout) {
    const auto reply =
        call(bus, service, path, DBusNames::propertiesInterface, QStringLiteral("GetAll"), {interface}, timeout);
    // GetAll answers a map from names to variants, which arrives as a QDBusArgument and is cast to
    // a QVariantMap.
    if (!reply || reply->size() != 1 || reply->front().userType() != qMetaTypeId<QDBusArgument>()) return std::nullopt;
    const QDBusArgument argument = reply->front().value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::MapType) return std::nullopt;
    return qdbus_cast<QVariantMap>(argument);
}

std::optional<LoginSession> findLoginSession(const QDBusConnection& system, const QString& sessionId,
                                             std::uint32_t pid, std::uint32_t uid, std::chrono::milliseconds timeout) {
    // A session path counts only when its LockedHint reads as a boolean, so a session whose hint
    // cannot be read lets the next way be tried.
    const auto withHint = [&](const std::optional<QString>& path) -> std::optional<LoginSession> {
        if (!path) return std::nullopt;
        const auto hint = boolProperty(system, DBusNames::login1Service, *path, DBusNames::sessionInterface,
                                       DBusNames::lockedHintProperty, timeout);
        if (!hint) return std::nullopt;
        return LoginSession{*path, *hint};
    };
    const auto managerCall = [&](const char* method, const QVariant& argument) {
        return objectPathReply(call(system, DBusNames::login1Service, DBusNames::login1Path,
                                    DBusNames::managerInterface, QString::fromLatin1(method), {argument}, timeout));
    };
    // The lookups run in order: the session id, then the session of pid, then the graphical
    // session of uid. For example, an empty id and a pid outside any session go straight to the
    // user's Display property.
    if (!sessionId.isEmpty()) {
        if (auto found = withHint(managerCall("GetSession", sessionId))) return found;
    }
    if (auto found = withHint(managerCall("GetSessionByPID", QVariant::fromValue(pid)))) return found;
    return withHint(displaySessionOf(system, uid, timeout));
}

std::optional<bool> screenSaverActive(const QDBusConnection& session, const QString& service, const QString& path,
                                      std::chrono::milliseconds timeout) {
    // The interface equals the service name, so the same string is passed twice.
    const auto reply = call(session, service, path, service, QStringLiteral("GetActive"), {}, timeout);
    if (!reply || reply->size() != 1 || reply->front().typeId() != QMetaType::Bool) return std::nullopt;
    return reply->front().toBool();
}

}  // namespace orvanta::DBusQueries
