// The D-Bus services, objects, interfaces and members the session backend uses.
#pragma once

#include <QLatin1StringView>

namespace orvanta::DBusNames {

// The bus daemon's own name, used both as the service and as the interface of NameHasOwner; the
// daemon's object path is written where it is called.
inline constexpr QLatin1StringView dbusService{"org.freedesktop.DBus"};
inline constexpr QLatin1StringView propertiesInterface{"org.freedesktop.DBus.Properties"};

// logind on the system bus: the manager finds sessions and users, whose LockedHint and Display
// properties are read.
inline constexpr QLatin1StringView login1Service{"org.freedesktop.login1"};
inline constexpr QLatin1StringView login1Path{"/org/freedesktop/login1"};
inline constexpr QLatin1StringView managerInterface{"org.freedesktop.login1.Manager"};
inline constexpr QLatin1StringView sessionInterface{"org.freedesktop.login1.Session"};
inline constexpr QLatin1StringView userInterface{"org.freedesktop.login1.User"};
inline constexpr QLatin1StringView lockedHintProperty{"LockedHint"};
inline constexpr QLatin1StringView displayProperty{"Display"};

// The service, path and interface here all share one name.
inline constexpr QLatin1StringView locale1Service{"org.freedesktop.locale1"};
inline constexpr QLatin1StringView locale1Path{"/org/freedesktop/locale1"};
inline constexpr QLatin1StringView locale1Interface{"org.freedesktop.locale1"};

// Two screen saver services on the session bus, each with its service name as its interface; the
// first is preferred when both have owners.
inline constexpr QLatin1StringView gnomeScreenSaverService{"org.gnome.ScreenSaver"};
inline constexpr QLatin1StringView gnomeScreenSaverPath{"/org/gnome/ScreenSaver"};
inline constexpr QLatin1StringView freedesktopScreenSaverService{"org.freedesktop.ScreenSaver"};
inline constexpr QLatin1StringView freedesktopScreenSaverPath{"/org/freedesktop/ScreenSaver"};

// The display configuration service, whose integer PowerSaveMode property is read at start and
// followed through PropertiesChanged.
inline constexpr QLatin1StringView displayConfigService{"org.gnome.Mutter.DisplayConfig"};
inline constexpr QLatin1StringView displayConfigPath{"/org/gnome/Mutter/DisplayConfig"};
inline constexpr QLatin1StringView displayConfigInterface{"org.gnome.Mutter.DisplayConfig"};
inline constexpr QLatin1StringView powerSaveModeProperty{"PowerSaveMode"};

}  // namespace orvanta::DBusNames
