// GNOME's own keyboard layout choice: its input sources and the one in use.
//
// GNOME keeps the layouts the user chose in org.gnome.desktop.input-sources:
// `sources`, a list of (type, id) pairs such as ('xkb', 'de+nodeadkeys'),
// `mru-sources`, the same pairs most recently used first (its first entry
// that is still a source is the current one), and `xkb-options`. GNOME's
// settings live in a binary dconf database, so they are read through the
// `gsettings` tool (one run, fixed arguments, no shell) rather than GLib,
// which the input backend does not link.
//
//   std::optional<XkbLayoutNames> names = readGnomeLayout("gsettings");
//
// An input method source (type 'ibus') has no layout of its own that can be
// read here: the first XKB source stands in for it. No XKB source at all
// (GNOME then follows the system's layout) gives nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/input/xkb_keymap.h"

namespace orvanta {

// The layout in `listing`, the output of
// `gsettings list-recursively org.gnome.desktop.input-sources`.
std::optional<XkbLayoutNames> gnomeLayoutFromSettings(std::string_view listing);

// Runs `gsettingsProgram` (looked up on PATH) and reads its listing; nothing
// when it is missing, fails, or takes longer than two seconds.
std::optional<XkbLayoutNames> readGnomeLayout(const std::string& gsettingsProgram);

}  // namespace orvanta
