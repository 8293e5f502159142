// The events of one typing sequence on the uinput virtual keyboard, made on
// the session's layout under the Caps Lock state the device shows, and
// handed to a sink that writes them (the device, or a test's recorder).
//
//   auto source = makeUinputEventSource(keymap.get(), readCapsLockLed(syspath, devnode),
//                                       [device](const UinputEvents& events) { write(device, events); });
//
// With Caps Lock on, the letters are resolved with the Lock modifier locked,
// so "a" is Shift with the A key and "A" the A key alone, exactly as the
// compositor will read them. Pressing Caps Lock off and on again around the
// text would also work, but it changes the user's state, is lost for good if
// the typing stops between the two presses, and does nothing where Caps Lock
// is mapped to another key (caps:escape and the like); reading the state
// changes nothing. When the state is unknown, the text is resolved as with
// Caps Lock off and the source says so (lockStateKnown() is false).
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <functional>
#include <memory>

#include "platform/input/keyboard_event_poster.h"
#include "platform/linux/input/caps_lock_led.h"
#include "platform/linux/input/uinput_events.h"

namespace orvanta {

// Receives the events of each posted key event, in order.
using UinputEventSink = std::function<void(const UinputEvents&)>;

std::unique_ptr<KeyboardEventSource> makeUinputEventSource(xkb_keymap* keymap, CapsLockState caps,
                                                           UinputEventSink sink);

}  // namespace orvanta
