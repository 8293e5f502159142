// Which keyboard layout the session types with, for the uinput path, where
// the compositor applies a layout that the virtual keyboard cannot ask for.
//
// The desktop's own choice comes first, then the system's, then the older
// fallbacks:
//
//   1. the running desktop's settings, named by XDG_CURRENT_DESKTOP: GNOME's
//      input sources (the one in use), or KDE Plasma's kxkbrc;
//   2. systemd-localed's X11 keyboard (X11Layout, X11Model, X11Variant,
//      X11Options), which desktops follow when the user chose nothing;
//   3. the XKB_DEFAULT_* environment variables (xkbcommon reads them);
//   4. the system keyboard in /etc/default/keyboard;
//   5. xkbcommon's default (us).
//
// Names from any source are taken only when they are plain XKB names
// (letters, digits and _ - + : , ( )), so a settings file cannot steer the
// keymap compiler to a path of its choosing.
//
//   KeyboardLayoutSources sources;
//   sources.systemKeyboard = [] { return localedKeyboard(); };    // the composition root's D-Bus query
//   XkbKeymapPtr keymap = compileKeymap(sessionLayoutNames(sources));
//
// Reads files and may run `gsettings` and ask D-Bus: call it on a thread
// that may block.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/input/xkb_keymap.h"

namespace orvanta {

struct KeyboardLayoutSources {
    // XDG_CURRENT_DESKTOP (a colon-separated list); read when absent.
    std::optional<std::string> currentDesktop;
    // The program that reads GNOME's settings; empty: they are not read.
    std::string gsettingsProgram = "gsettings";
    // KDE's file; $XDG_CONFIG_HOME/kxkbrc (else ~/.config/kxkbrc) when absent.
    std::optional<std::string> kdeSettingsPath;
    // The system's X11 keyboard (systemd-localed); not asked when empty.
    std::function<std::optional<XkbLayoutNames>()> systemKeyboard;
    // Whether XKB_DEFAULT_LAYOUT names a layout; read when absent.
    std::optional<bool> environmentNamesLayout;
    std::string keyboardDefaultsPath = "/etc/default/keyboard";
};

enum class DesktopFamily { gnome, kde, other };

// GNOME and the desktops built on its shell and settings (GNOME-Classic,
// GNOME-Flashback, Unity), KDE, or another.
DesktopFamily desktopFamilyOf(std::string_view currentDesktop);

// Whether every field of `names` is a plain XKB name.
bool hasPlainXkbNames(const XkbLayoutNames& names);

// The names to compile the session's keymap from; nothing means "let
// xkbcommon read XKB_DEFAULT_*, else take its default".
std::optional<XkbLayoutNames> sessionLayoutNames(const KeyboardLayoutSources& sources);

}  // namespace orvanta
