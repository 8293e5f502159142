// Which keys type what on the user's keyboard layout.
//
// Linux keyboard backends can only press keys, so text has to be turned into
// key presses of the layout the session uses. XkbKeyResolver works that out
// once per layout with xkbcommon: for every key it asks which character the
// key gives alone, with Shift, with AltGr (the third level) and with both,
// under the lock state the keyboard is in (Caps Lock, the active layout
// group), and keeps the first way found with the fewest modifiers. Keypad
// keys are left out (they depend on Num Lock, which the uinput path cannot
// see), and so are control characters: a Tab or a line feed inside a
// password would move the focus or submit the field. Characters that need a
// dead key or a compose sequence are not typable.
//
//   XkbKeymapPtr keymap = compileKeymap(XkbLayoutNames{.layout = "de"});
//   XkbKeyResolver resolver(keymap.get(), {}, XkbKeyResolver::uinputKeycodes);
//   resolver.chordFor(U'@');             // AD01 (q) with AltGr held
//   resolver.strokesFor(u"Grüße");       // the presses and releases, modifiers included
//
// Key codes are XKB key codes (the evdev code plus 8). A resolver holds only
// the layout, never text: it may be shared by reading threads.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/input/keyboard_event_poster.h"

namespace orvanta {

// Lock state a layout is read under: locked modifiers (Caps Lock, Num Lock)
// as the keymap's modifier mask, and the locked layout group.
struct XkbLockState {
    xkb_mod_mask_t lockedModifiers = 0;
    xkb_layout_index_t layout = 0;
};

// The key codes a backend can send.
struct KeycodeRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;

    bool contains(std::uint32_t keycode) const { return keycode >= first && keycode <= last; }
};

// How one character is typed: the modifier keys held (Shift before AltGr),
// then the key.
struct XkbChord {
    std::uint32_t keycode = 0;
    std::vector<std::uint32_t> modifiers;

    bool operator==(const XkbChord&) const = default;
};

class XkbKeyResolver {
public:
    // X servers use key codes 8 to 255; uinput keyboards evdev codes 1 to 255.
    static constexpr KeycodeRange x11Keycodes{8, 255};
    static constexpr KeycodeRange uinputKeycodes{9, 263};

    XkbKeyResolver(xkb_keymap* keymap, XkbLockState locks, KeycodeRange sendable);

    // The key of shift, end, home, backSpace or returnKey; nothing for
    // textCarrier and for a key the layout lacks.
    std::optional<std::uint32_t> keycodeFor(KeyboardKey key) const;

    // Nothing when the layout cannot type `character`.
    std::optional<XkbChord> chordFor(char32_t character) const;

    // Whether every character of `text` is typable (an unpaired surrogate is not).
    bool canType(std::u16string_view text) const;

    // For each character: its modifiers down, its key down and up, its
    // modifiers up in reverse. Nothing when a character is not typable.
    std::optional<KeyStrokes> strokesFor(std::u16string_view text) const;

private:
    std::unordered_map<char32_t, XkbChord> chords_;
    std::optional<std::uint32_t> shift_;
    std::optional<std::uint32_t> end_;
    std::optional<std::uint32_t> home_;
    std::optional<std::uint32_t> backSpace_;
    std::optional<std::uint32_t> return_;
};

}  // namespace orvanta
