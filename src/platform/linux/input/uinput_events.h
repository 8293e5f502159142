// The input events a uinput virtual keyboard writes for key strokes, built
// without the device so that they can be checked on any machine.
//
//   UinputEvents events = uinputEventsFor(keyEvent.strokes);
//   for (const UinputEvent& e : events) libevdev_uinput_write_event(device, e.type, e.code, e.value);
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/secure_bytes.h"
#include "platform/input/keyboard_event_poster.h"

namespace orvanta {

struct UinputEvent {
    std::uint16_t type = 0;
    std::uint16_t code = 0;
    std::int32_t value = 0;

    bool operator==(const UinputEvent&) const = default;
};

// Events can spell out a password: they are wiped when dropped.
using UinputEvents = std::vector<UinputEvent, ZeroingAllocator<UinputEvent>>;

// The evdev key codes the virtual keyboard declares: every keyboard key below
// the first button code.
inline constexpr std::uint16_t firstUinputKey = 1;
inline constexpr std::uint16_t lastUinputKey = 255;

// Each stroke as its key event (value 1 down, 0 up, code = XKB key code - 8)
// followed by a report, so that every press and release reaches the
// compositor as its own frame.
UinputEvents uinputEventsFor(const KeyStrokes& strokes);

}  // namespace orvanta
