// Slots of the session backend's D-Bus signals.
#include "platform/linux/session/dbus_signal_receiver.h"

#include <utility>

#include "platform/linux/session/dbus_names.h"

namespace orvanta {

// The callbacks are moved in once, and each slot below calls one of them; a callback left empty
// would throw std::bad_function_call when its signal arrives.
DBusSignalReceiver::DBusSignalReceiver(Callbacks callbacks) : callbacks_(std::move(callbacks)) {}

// A PropertiesChanged for any interface other than the login session's is dropped before the map
// is read, and the list of invalidated names is not looked at.
void DBusSignalReceiver::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                  const QStringList&) {
    // logind sends LockedHint's new value with the change; it never only
    // invalidates it.
    if (interface != DBusNames::sessionInterface) return;
    const auto hint = changed.constFind(DBusNames::lockedHintProperty);
    // A change without LockedHint, or one whose value is not a bool, gives no callback, so changes
    // to the session's other properties pass silently.
    if (hint == changed.constEnd() || hint->typeId() != QMetaType::Bool) return;
    callbacks_.lockedHintChanged(hint->toBool());
}

void DBusSignalReceiver::prepareForSleep(bool starting) { callbacks_.prepareForSleep(starting); }

void DBusSignalReceiver::activeChanged(bool active) { callbacks_.screenSaverActiveChanged(active); }

void DBusSignalReceiver::displayPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                  const QStringList&) {
    if (interface != DBusNames::displayConfigInterface) return;
    const auto mode = changed.constFind(DBusNames::powerSaveModeProperty);
    // Only an Int PowerSaveMode reaches the callback; any other type in the map is dropped.
    if (mode == changed.constEnd() || mode->typeId() != QMetaType::Int) return;
    callbacks_.powerSaveModeChanged(mode->toInt());
}

}  // namespace orvanta
