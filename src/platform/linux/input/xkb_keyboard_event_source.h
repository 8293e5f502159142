// The part of a Linux keyboard source that both backends share: making
// events from the user's layout. A backend adds only how strokes are sent.
//
//   class MySource final : public XkbKeyboardEventSource {
//       using XkbKeyboardEventSource::XkbKeyboardEventSource;
//       void post(const KeyEvent& event) override { for (const KeyStroke& s : event.strokes) send(s); }
//   };
//   MySource source(XkbKeyResolver(keymap, locks, range), /*lockStateKnown=*/true);
//
// The resolver is built under the lock state the backend found (Caps Lock);
// `lockStateKnown` says whether it found one or took Caps Lock as off.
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
    XkbKeyboardEventSource(XkbKeyResolver resolver, bool lockStateKnown)
        : resolver_(std::move(resolver)), lockStateKnown_(lockStateKnown) {}

    std::optional<KeyEvent> createKeyEvent(KeyboardKey key, bool keyDown, KeyFlags flags) override;
    std::optional<KeyEvent> createTextEvent(std::u16string_view text, bool keyDown) override;
    bool canType(std::u16string_view text) override;
    bool lockStateKnown() const override { return lockStateKnown_; }

protected:
    const XkbKeyResolver& resolver() const { return resolver_; }

private:
    XkbKeyResolver resolver_;
    bool lockStateKnown_;
};

}  // namespace orvanta
