// The part of a Linux keyboard source that both backends share: making
// events from the user's layout. A backend adds only how strokes are sent.
//
//   class MySource final : public XkbKeyboardEventSource {
//       using XkbKeyboardEventSource::XkbKeyboardEventSource;
//       void post(const KeyEvent& event) override { for (const KeyStroke& s : event.strokes) send(s); }
//   };
//
// A key event presses or releases its key. A text event going down types
// its whole text (see XkbKeyResolver::strokesFor); the matching key-up text
// event is made the same way, so that it fails where its key-down would, but
// sends nothing: every key the text pressed is already released.
#pragma once

#include "platform/input/keyboard_event_poster.h"
#include "platform/linux/input/xkb_key_resolver.h"

namespace orvanta {

class XkbKeyboardEventSource : public KeyboardEventSource {
public:
    explicit XkbKeyboardEventSource(XkbKeyResolver resolver) : resolver_(std::move(resolver)) {}

    std::optional<KeyEvent> createKeyEvent(KeyboardKey key, bool keyDown, KeyFlags flags) override;
    std::optional<KeyEvent> createTextEvent(std::u16string_view text, bool keyDown) override;
    bool canType(std::u16string_view text) override;

protected:
    const XkbKeyResolver& resolver() const { return resolver_; }

private:
    XkbKeyResolver resolver_;
};

}  // namespace orvanta
