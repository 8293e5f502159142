// DBusShowPanelReceiver: the same-user check, the answer, then the request.
#include "platform/linux/session/dbus_show_panel_receiver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <unistd.h>

namespace orvanta {

void DBusShowPanelReceiver::ShowPanel() {
    // The caller's user comes from the bus itself; asking it must not hold
    // up this thread, so the answer to the caller waits for it.
    setDelayedReply(true);
    const QDBusMessage request = message();
    QDBusConnection bus = connection();
    QDBusPendingCall asked = bus.interface()->asyncCall(QStringLiteral("GetConnectionUnixUser"), request.service());
    auto* watcher = new QDBusPendingCallWatcher(asked, this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                     [this, request, bus](QDBusPendingCallWatcher* finished) mutable {
                         finished->deleteLater();
                         const QDBusPendingReply<uint> user = *finished;
                         if (user.isError() || user.value() != ::geteuid()) {
                             bus.send(request.createErrorReply(QDBusError::AccessDenied,
                                                               QStringLiteral("only the same user may ask")));
                             return;
                         }
                         bus.send(request.createReply());
                         if (onRequest_) onRequest_();
                     });
}

}  // namespace orvanta
