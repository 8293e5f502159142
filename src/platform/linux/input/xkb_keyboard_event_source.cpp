// Key and text events from the user's layout.
#include "platform/linux/input/xkb_keyboard_event_source.h"

namespace orvanta {

std::optional<KeyEvent> XkbKeyboardEventSource::createKeyEvent(KeyboardKey key, bool keyDown, KeyFlags flags) {
    const std::optional<std::uint32_t> keycode = resolver_.keycodeFor(key);
    if (!keycode) return std::nullopt;
    KeyEvent event;
    event.key = key;
    event.keyDown = keyDown;
    event.flags = flags;
    event.strokes.push_back({*keycode, keyDown});
    return event;
}

std::optional<KeyEvent> XkbKeyboardEventSource::createTextEvent(std::u16string_view text, bool keyDown) {
    if (text.size() > maxKeyEventTextUnits) return std::nullopt;
    std::optional<KeyStrokes> strokes = resolver_.strokesFor(text);
    if (!strokes) return std::nullopt;
    KeyEvent event;
    event.key = KeyboardKey::textCarrier;
    event.keyDown = keyDown;
    event.text.assign(text.begin(), text.end());
    if (keyDown) event.strokes = std::move(*strokes);
    return event;
}

bool XkbKeyboardEventSource::canType(std::u16string_view text) { return resolver_.canType(text); }

}  // namespace orvanta
