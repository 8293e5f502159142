// DBusPanelHandover: the ShowPanel object, the queued name, and the call a later start makes.
#include "platform/linux/session/dbus_panel_handover.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

#include "platform/linux/session/dbus_show_panel_receiver.h"

namespace orvanta {

namespace {

const QLatin1StringView showPanelMethod{"ShowPanel"};

// "org.orvanta.Orvanta" → "/org/orvanta/Orvanta"
QString objectPathOf(const QString& name) {
    QString path = QLatin1Char('/') + name;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    return path;
}

std::string text(const QString& value) { return value.toStdString(); }

}  // namespace

DBusPanelHandover::DBusPanelHandover(QDBusConnection connection, const std::string& bundleIdentifier)
    : connection_(std::move(connection)),
      name_(QString::fromStdString(bundleIdentifier)),
      path_(objectPathOf(name_)),
      receiver_(std::make_unique<DBusShowPanelReceiver>(nullptr)) {}

DBusPanelHandover::~DBusPanelHandover() {
    // Gives the name up, or leaves the queue for it.
    if (nameAsked_ && connection_.isConnected()) connection_.interface()->unregisterService(name_);
    withdrawObject();
}

bool DBusPanelHandover::offer() {
    if (!connection_.isConnected())
        throw SingleInstanceError("no session bus: " + text(connection_.lastError().message()));
    // The object is there before the name, so whoever finds the name can call it.
    if (!objectOffered_) {
        objectOffered_ = connection_.registerObject(path_, name_, receiver_.get(), QDBusConnection::ExportScriptableSlots);
        if (!objectOffered_) throw SingleInstanceError("cannot offer " + text(path_) + " on the session bus");
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = connection_.interface()->registerService(
        name_, QDBusConnectionInterface::QueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        throw SingleInstanceError("cannot ask for " + text(name_) + " on the session bus: " +
                                  text(reply.error().message()));
    }
    nameAsked_ = true;
    return reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

void DBusPanelHandover::askToShowPanel() {
    const QDBusMessage call = QDBusMessage::createMethodCall(name_, path_, name_, showPanelMethod);
    const QDBusMessage reply = connection_.call(call, QDBus::Block, askTimeoutMilliseconds);
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw SingleInstanceError(text(reply.errorName()) + ": " + text(reply.errorMessage()));
}

void DBusPanelHandover::setShowPanelHandler(std::function<void()> handler) {
    receiver_->setOnRequest(std::move(handler));
}

void DBusPanelHandover::withdrawObject() {
    if (objectOffered_ && connection_.isConnected()) connection_.unregisterObject(path_);
    objectOffered_ = false;
}

}  // namespace orvanta
