// Synthesized keyboard events: how Orvanta types the password into the lock screen.
//
// A typing sequence opens one KeyboardEventSource, makes each event before it
// posts it, and pauses between events with the poster's blocking sleep. An
// event is a key going down or up with the modifier flags it is sent under,
// or a key event that carries Unicode text (at most maxKeyEventTextUnits
// UTF-16 units). Making an event is where everything that can fail is
// decided (the key or a character is not on the user's layout, the device
// is gone); posting a made event only sends it.
//
//   KeyboardEventPoster& poster = platformServices().keyboard();
//   std::unique_ptr<KeyboardEventSource> source = poster.createSource();   // nullptr: cannot open
//   std::optional<KeyEvent> down = source->createKeyEvent(KeyboardKey::returnKey, true, KeyFlags::none);
//   std::optional<KeyEvent> up = source->createKeyEvent(KeyboardKey::returnKey, false, KeyFlags::none);
//   source->post(*down);
//   poster.sleep(std::chrono::milliseconds(12));
//   source->post(*up);
//
// Linux has no key event that carries text: the backends type the text of a
// key-down text event character by character (each character's key, with
// the Shift or AltGr level it needs on the user's layout, pressed and
// released), and its key-up event sends nothing more. The flags are the
// modifier state the sequence means the event to have; on Linux that state
// comes from the modifier keys the sequence itself presses (KeyboardKey::shift),
// so the backends send no separate flags.
//
// The events of one typing sequence are made and posted on one background
// thread; the sleep blocks that thread. One sequence at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/secure_bytes.h"

namespace orvanta {

// UTF-16 text that is wiped when dropped (a password on its way to the keys).
using SecureUtf16 = std::vector<char16_t, ZeroingAllocator<char16_t>>;

inline std::u16string_view viewOf(const SecureUtf16& text) { return {text.data(), text.size()}; }

// The most UTF-16 units one text event carries.
inline constexpr std::size_t maxKeyEventTextUnits = 20;

// The keys a typing sequence presses, named for what they do on Linux.
// `textCarrier` is the key of the events that carry text.
enum class KeyboardKey { shift, end, home, backSpace, returnKey, textCarrier };

enum class KeyFlags : std::uint32_t { none = 0, shift = 1u << 0 };

// One key going down or up, as an XKB key code (the evdev code plus 8, the
// code X servers use too).
struct KeyStroke {
    std::uint32_t keycode = 0;
    bool pressed = false;

    bool operator==(const KeyStroke&) const = default;
};

// Strokes can spell out a password: they are wiped when dropped.
using KeyStrokes = std::vector<KeyStroke, ZeroingAllocator<KeyStroke>>;

struct KeyEvent {
    KeyboardKey key = KeyboardKey::textCarrier;
    bool keyDown = true;
    KeyFlags flags = KeyFlags::none;
    // The attached text; empty for every key but textCarrier.
    SecureUtf16 text;
    // What a Linux backend sends when the event is posted, filled by the
    // source that made it.
    KeyStrokes strokes;
};

// The events of one typing sequence and where they go. Dropping it closes
// what it opened.
class KeyboardEventSource {
public:
    virtual ~KeyboardEventSource() = default;

    // The event of `key` going down or up; nothing when the key cannot be
    // made on this keyboard. Not for KeyboardKey::textCarrier.
    virtual std::optional<KeyEvent> createKeyEvent(KeyboardKey key, bool keyDown, KeyFlags flags) = 0;

    // A textCarrier event with `text` attached and no flags; nothing when the
    // text is longer than maxKeyEventTextUnits or holds a character the
    // user's layout cannot type (an unpaired surrogate included).
    virtual std::optional<KeyEvent> createTextEvent(std::u16string_view text, bool keyDown) = 0;

    // Whether every character of `text`, of any length, can be typed on the
    // user's layout. Sends nothing.
    virtual bool canType(std::u16string_view text) = 0;

    // Sends an event this source made.
    virtual void post(const KeyEvent& event) = 0;

    // Whether the keyboard's lock state (Caps Lock) was learned when the
    // source was opened, so that its text events type letters in the case
    // given. False: the text is typed as with Caps Lock off, and may come out
    // in the other case; a password typed so is not submitted.
    virtual bool lockStateKnown() const = 0;
};

class KeyboardEventPoster {
public:
    virtual ~KeyboardEventPoster() = default;

    // Both are blocking calls (runtime/scoped_blocking_call.h), marked here
    // for every backend.

    // Opens the device or display that the events go through and reads the
    // user's layout (which may ask the desktop over D-Bus or run one of its
    // tools); nullptr when that cannot be done.
    std::unique_ptr<KeyboardEventSource> createSource();

    // Blocks the calling thread for `duration`.
    void sleep(std::chrono::microseconds duration);

protected:
    virtual std::unique_ptr<KeyboardEventSource> doCreateSource() = 0;
    virtual void doSleep(std::chrono::microseconds duration) = 0;
};

}  // namespace orvanta
