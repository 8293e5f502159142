// The keystroke sequence that types the password: clear the field, the text
// in chunks, Return.
#include "unlock/keystroke_injector.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "unlock/utf8_decoder.h"

namespace orvanta::KeystrokeInjector {

namespace {

[[noreturn]] void fail(KeystrokeError::Kind kind) { throw KeystrokeError(kind); }

// The down and up events of one key, both made before either is posted.
struct KeyPress {
    KeyEvent down;
    KeyEvent up;
};

KeyPress makeKeyPress(KeyboardEventSource& source, KeyboardKey key, KeyFlags downFlags, KeyFlags upFlags) {
    std::optional<KeyEvent> down = source.createKeyEvent(key, true, downFlags);
    std::optional<KeyEvent> up = source.createKeyEvent(key, false, upFlags);
    if (!down || !up) fail(KeystrokeError::Kind::eventCreationFailed);
    return {std::move(*down), std::move(*up)};
}

// Where the keys go and what pauses between them.
struct Keys {
    KeyboardEventSource& source;
    KeyboardEventPoster& keyboard;
};

void postThenPause(const Keys& keys, const KeyEvent& event, std::chrono::microseconds pause) {
    keys.source.post(event);
    keys.keyboard.sleep(pause);
}

void checkStillValid(const StillValid& stillValid) {
    if (!stillValid()) fail(KeystrokeError::Kind::aborted);
}

// End: the caret goes to the end of the field.
void moveToEndOfField(const Keys& keys) {
    const KeyPress end = makeKeyPress(keys.source, KeyboardKey::end, KeyFlags::none, KeyFlags::none);
    postThenPause(keys, end.down, keyPause);
    postThenPause(keys, end.up, keyPause);
}

// Shift+Home selects from the caret to the start of the field; BackSpace
// deletes the selection.
void deleteBeforeCaret(const Keys& keys) {
    const KeyPress shift = makeKeyPress(keys.source, KeyboardKey::shift, KeyFlags::shift, KeyFlags::none);
    const KeyPress home = makeKeyPress(keys.source, KeyboardKey::home, KeyFlags::shift, KeyFlags::shift);
    const KeyPress backSpace = makeKeyPress(keys.source, KeyboardKey::backSpace, KeyFlags::none, KeyFlags::none);
    postThenPause(keys, shift.down, keyPause);
    postThenPause(keys, home.down, keyPause);
    postThenPause(keys, home.up, keyPause);
    postThenPause(keys, shift.up, keyPause);
    postThenPause(keys, backSpace.down, keyPause);
    postThenPause(keys, backSpace.up, keyPause);
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

TypingEnd typePassword(std::span<const std::uint8_t> password, const TypingSeams& seams, const StillValid& stillValid) {
    if (!seams.permission.isTrusted()) {
        fail(KeystrokeError::Kind::accessibilityNotGranted);
    }
    const std::optional<SecureUtf16> text = decodeUtf8(password);
    if (!text) fail(KeystrokeError::Kind::eventCreationFailed);

    // No keyboard backend could be set up: there is nothing to make events with.
    KeyboardEventPoster* keyboard = seams.keyboard;
    if (keyboard == nullptr) fail(KeystrokeError::Kind::eventCreationFailed);
    const std::unique_ptr<KeyboardEventSource> source = keyboard->createSource();
    if (!source) fail(KeystrokeError::Kind::eventCreationFailed);
    // Refuse a password the layout cannot type before touching the field, so
    // that it is never left holding half of it.
    if (!source->canType(viewOf(*text))) fail(KeystrokeError::Kind::eventCreationFailed);

    const Keys keys{*source, *keyboard};
    moveToEndOfField(keys);
    deleteBeforeCaret(keys);
    checkStillValid(stillValid);

    typeText(viewOf(*text), *source, *keyboard, stillValid);
    checkStillValid(stillValid);

    // Letters may have come out in the wrong case: the user submits.
    if (!source->lockStateKnown()) return TypingEnd::awaitingReturn;

    const KeyPress enter = makeKeyPress(*source, KeyboardKey::returnKey, KeyFlags::none, KeyFlags::none);
    postThenPause(keys, enter.down, keyPause);
    source->post(enter.up);
    return TypingEnd::submitted;
}

void typeText(std::u16string_view text, KeyboardEventSource& source, KeyboardEventPoster& keyboard,
              const StillValid& stillValid) {
    const Keys keys{source, keyboard};
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        checkStillValid(stillValid);
        std::size_t end = std::min(n, i + largestTextChunk);
        // A surrogate pair never splits across chunks.
        if (i + largestTextChunk < n && isHighSurrogate(text[end - 1])) end -= 1;

        const std::u16string_view chunk = text.substr(i, end - i);
        std::optional<KeyEvent> down = source.createTextEvent(chunk, true);
        std::optional<KeyEvent> up = source.createTextEvent(chunk, false);
        if (!down || !up) fail(KeystrokeError::Kind::eventCreationFailed);

        postThenPause(keys, *down, textPause);
        postThenPause(keys, *up, textPause);
        i = end;
    }
}

}  // namespace orvanta::KeystrokeInjector
