// The Caps Lock state of the virtual keyboard, read back from its LED.
//
// uinput keys carry no lock state: the compositor (or the X server) applies
// its own, and sets the LEDs of every keyboard it drives to match, the
// virtual one included once it declares EV_LED/LED_CAPSL. So the LED the
// kernel keeps for the device tells which case a letter key gives. It is
// read from the device's own LED bitmap, in this order:
//
//   1. the input-leds class device, <syspath>/<inputN>::capslock/brightness,
//      which anyone may read;
//   2. EVIOCGLED on the device's event node, where the user may open it.
//
// When neither can be read the state is unknown, and the text is typed as
// with Caps Lock off but not submitted (see KeyboardEventSource::lockStateKnown).
//
//   CapsLockState caps = readCapsLockLed(libevdev_uinput_get_syspath(device), libevdev_uinput_get_devnode(device));
//   XkbKeyResolver resolver(keymap, lockStateFor(keymap, caps), XkbKeyResolver::uinputKeycodes);
//
// (The uinput file itself reports LED changes, but only changes, never the
// state a device starts with, through a small ring that drops everything
// when it overflows; it cannot tell "off" from "never set".)
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <optional>
#include <string>

#include "platform/linux/input/xkb_key_resolver.h"

namespace orvanta {

enum class CapsLockState { off, on, unknown };

// The LED through the input-leds class device under `syspath` (the
// device's folder in /sys); nothing when it cannot be read.
std::optional<bool> capsLockLedFromSysfs(const std::string& syspath);

// The LED through EVIOCGLED on `devnode` (/dev/input/eventN); nothing when
// the node cannot be opened or is no input device.
std::optional<bool> capsLockLedFromEventNode(const std::string& devnode);

// The first of the two readings that answers; either path may be empty.
CapsLockState readCapsLockLed(const std::string& syspath, const std::string& devnode);

// The lock state to resolve text under: the keymap's Caps Lock modifier
// locked when the LED is on; nothing locked when it is off or unknown.
XkbLockState lockStateFor(xkb_keymap* keymap, CapsLockState caps);

}  // namespace orvanta
