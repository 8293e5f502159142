// DBusPanelHandover: the ShowPanel object, the queued name, and the call a later start makes.
#include "platform/linux/session/dbus_panel_handover.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QMetaObject>
#include <QThread>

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

// Why an ask failed, in words, from the error the bus or the running Orvanta answered.
std::string reasonFor(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    switch (QDBusError(reply).type()) {
    case QDBusError::ServiceUnknown:
        return "it does not answer on this session bus (it may run in another session)";
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return "it did not answer within " + std::to_string(DBusPanelHandover::askTimeoutMilliseconds / 1000) +
               " seconds";
    case QDBusError::AccessDenied:
        return "it refused: it opens its panel only for its own user";
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
        return "this start lost its session bus while it asked";
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
        return "what holds its name on this session bus has no panel to open";
    default:
        if (name == QLatin1StringView("org.freedesktop.DBus.Error.NameHasNoOwner"))
            return "it does not answer on this session bus (it may run in another session)";
        return "its answer was an error: " + text(reply.errorMessage()) + " (" + text(name) + ")";
    }
}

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
    settle();
    if (reply.type() == QDBusMessage::ErrorMessage) throw SingleInstanceError(reasonFor(reply));
}

void DBusPanelHandover::settle() {
    // Qt's D-Bus thread wakes a blocked caller while it still handles the
    // reply: a failed call is announced after (callWithCallbackFailed, queued
    // on that same thread). Its bus object lives on that thread. Once a first
    // call through its event queue returns, the reply's handling has ended;
    // once a second does, what that queued has been delivered.
    QObject* onBusThread = connection_.interface();
    if (onBusThread == nullptr || onBusThread->thread() == QThread::currentThread()) return;
    for (int turn = 0; turn < 2; ++turn) QMetaObject::invokeMethod(onBusThread, [] {}, Qt::BlockingQueuedConnection);
}

void DBusPanelHandover::setShowPanelHandler(std::function<void()> handler) {
    receiver_->setOnRequest(std::move(handler));
}

void DBusPanelHandover::withdrawObject() {
    if (objectOffered_ && connection_.isConnected()) connection_.unregisterObject(path_);
    objectOffered_ = false;
}

}  // namespace orvanta
