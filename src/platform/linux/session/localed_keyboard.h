// The system's X11 keyboard as systemd-localed keeps it (what `localectl
// set-x11-keymap` sets, and what desktops follow when the user chose no
// layout of their own), read over the system bus.
//
//   std::optional<LocaledKeyboard> keyboard = readLocaledKeyboard(std::chrono::seconds(1));
//   if (keyboard) names.layout = keyboard->layout;
//
// Any thread; blocks for at most `timeout` (localed may be started on
// demand). Nothing when there is no system bus, no localed, or no layout.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace orvanta {

struct LocaledKeyboard {
    std::string layout;   // X11Layout, e.g. "de" or "us,de"
    std::string model;    // X11Model
    std::string variant;  // X11Variant
    std::string options;  // X11Options

    bool operator==(const LocaledKeyboard&) const = default;
};

std::optional<LocaledKeyboard> readLocaledKeyboard(std::chrono::milliseconds timeout);

}  // namespace orvanta
