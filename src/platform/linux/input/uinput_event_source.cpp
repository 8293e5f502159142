// A keyboard source whose strokes become uinput events.
#include "platform/linux/input/uinput_event_source.h"

#include <utility>

#include "platform/linux/input/xkb_keyboard_event_source.h"

namespace orvanta {

namespace {

class UinputEventSource final : public XkbKeyboardEventSource {
public:
    UinputEventSource(XkbKeyResolver resolver, bool lockStateKnown, UinputEventSink sink)
        : XkbKeyboardEventSource(std::move(resolver), lockStateKnown), sink_(std::move(sink)) {}

    void post(const KeyEvent& event) override { sink_(uinputEventsFor(event.strokes)); }

private:
    UinputEventSink sink_;
};

}  // namespace

std::unique_ptr<KeyboardEventSource> makeUinputEventSource(xkb_keymap* keymap, CapsLockState caps,
                                                           UinputEventSink sink) {
    XkbKeyResolver resolver(keymap, lockStateFor(keymap, caps), XkbKeyResolver::uinputKeycodes);
    return std::make_unique<UinputEventSource>(std::move(resolver), caps != CapsLockState::unknown, std::move(sink));
}

}  // namespace orvanta
