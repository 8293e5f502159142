// KDE Plasma's own keyboard layout choice, from its kxkbrc file.
//
// Plasma keeps the keyboard settings in $XDG_CONFIG_HOME/kxkbrc, group
// [Layout]: `Use=true` when the user configures layouts there (otherwise
// the system's layout applies), `LayoutList` and `VariantList` (comma-
// separated, the first is the one a session starts with), `Model`, and
// `Options`, applied only with `ResetOldOptions=true`.
//
//   std::optional<XkbLayoutNames> names = readKdeLayout(configHome / "kxkbrc");
//
// Nothing when the file is missing, unreadable, larger than 64 KiB, not a
// regular file, or leaves layouts to the system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/input/xkb_keymap.h"

namespace orvanta {

// The layout in the text of a kxkbrc file.
std::optional<XkbLayoutNames> kdeLayoutFromSettings(std::string_view text);

std::optional<XkbLayoutNames> readKdeLayout(const std::string& path);

}  // namespace orvanta
