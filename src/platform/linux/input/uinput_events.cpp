// Strokes to evdev events.
#include "platform/linux/input/uinput_events.h"

#include <linux/input-event-codes.h>

namespace orvanta {

UinputEvents uinputEventsFor(const KeyStrokes& strokes) {
    UinputEvents events;
    events.reserve(strokes.size() * 2);
    for (const KeyStroke& stroke : strokes) {
        const auto code = static_cast<std::uint16_t>(stroke.keycode - 8);
        events.push_back({EV_KEY, code, stroke.pressed ? 1 : 0});
        events.push_back({EV_SYN, SYN_REPORT, 0});
    }
    return events;
}

}  // namespace orvanta
