"""python3-dbusmock template: a StatusNotifierWatcher on the session bus.

It says a tray host is there, and keeps every item that registers in
RegisteredStatusNotifierItems, as the watcher of a desktop's tray does, so a
test can read which items registered:

    /usr/bin/python3 -m dbusmock --session --template tests/support/status_notifier_watcher.py
"""

import dbus

BUS_NAME = "org.kde.StatusNotifierWatcher"
MAIN_OBJ = "/StatusNotifierWatcher"
MAIN_IFACE = "org.kde.StatusNotifierWatcher"
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {
        "IsStatusNotifierHostRegistered": True,
        "ProtocolVersion": dbus.Int32(0),
        "RegisteredStatusNotifierItems": dbus.Array([], signature="s"),
    })
    mock.AddMethod(MAIN_IFACE, "RegisterStatusNotifierItem", "s", "",
                   "items = self.Get('org.kde.StatusNotifierWatcher', 'RegisteredStatusNotifierItems'); "
                   "item = args[0]; "
                   "self.Set('org.kde.StatusNotifierWatcher', 'RegisteredStatusNotifierItems', "
                   "dbus.Array(list(items) + [item], signature='s')); "
                   "self.EmitSignal('org.kde.StatusNotifierWatcher', 'StatusNotifierItemRegistered', 's', [item])")
    mock.AddMethod(MAIN_IFACE, "RegisterStatusNotifierHost", "s", "", "")
