// The keystroke sequence that types the password: clear the field, the text
// in chunks, Return.
#include "unlock/keystroke_injector.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/core/platform_services.h"
#include "platform/input/accessibility_trust.h"
#include "unlock/utf8_decoder.h"

namespace orvanta::KeystrokeInjector {

namespace {

[[noreturn]] void fail(KeystrokeError::Kind kind) { throw KeystrokeError(kind); }

KeyboardEventPoster& poster() { return platformServices().keyboard(); }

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

void postThenPause(KeyboardEventSource& source, const KeyEvent& event, std::chrono::microseconds pause) {
    source.post(event);
    poster().sleep(pause);
}

void checkStillValid(const StillValid& stillValid) {
    if (!stillValid()) fail(KeystrokeError::Kind::aborted);
}

// End: the caret goes to the end of the field.
void moveToEndOfField(KeyboardEventSource& source) {
    const KeyPress end = makeKeyPress(source, KeyboardKey::end, KeyFlags::none, KeyFlags::none);
    postThenPause(source, end.down, keyPause);
    postThenPause(source, end.up, keyPause);
}

// Shift+Home selects from the caret to the start of the field; BackSpace
// deletes the selection.
void deleteBeforeCaret(KeyboardEventSource& source) {
    const KeyPress shift = makeKeyPress(source, KeyboardKey::shift, KeyFlags::shift, KeyFlags::none);
    const KeyPress home = makeKeyPress(source, KeyboardKey::home, KeyFlags::shift, KeyFlags::shift);
    const KeyPress backSpace = makeKeyPress(source, KeyboardKey::backSpace, KeyFlags::none, KeyFlags::none);
    postThenPause(source, shift.down, keyPause);
    postThenPause(source, home.down, keyPause);
    postThenPause(source, home.up, keyPause);
    postThenPause(source, shift.up, keyPause);
    postThenPause(source, backSpace.down, keyPause);
    postThenPause(source, backSpace.up, keyPause);
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

TypingEnd typePassword(std::span<const std::uint8_t> password, const StillValid& stillValid) {
    if (!platformServices().accessibility().isTrusted()) {
        fail(KeystrokeError::Kind::accessibilityNotGranted);
    }
    const std::optional<SecureUtf16> text = decodeUtf8(password);
    if (!text) fail(KeystrokeError::Kind::eventCreationFailed);

    // No keyboard backend could be set up: there is nothing to make events with.
    KeyboardEventPoster* keyboard = platformServices().keyboardIfAvailable();
    if (keyboard == nullptr) fail(KeystrokeError::Kind::eventCreationFailed);
    const std::unique_ptr<KeyboardEventSource> source = keyboard->createSource();
    if (!source) fail(KeystrokeError::Kind::eventCreationFailed);
    // Refuse a password the layout cannot type before touching the field, so
    // that it is never left holding half of it.
    if (!source->canType(viewOf(*text))) fail(KeystrokeError::Kind::eventCreationFailed);

    moveToEndOfField(*source);
    deleteBeforeCaret(*source);
    checkStillValid(stillValid);

    typeText(viewOf(*text), *source, stillValid);
    checkStillValid(stillValid);

    // Letters may have come out in the wrong case: the user submits.
    if (!source->lockStateKnown()) return TypingEnd::awaitingReturn;

    const KeyPress enter = makeKeyPress(*source, KeyboardKey::returnKey, KeyFlags::none, KeyFlags::none);
    postThenPause(*source, enter.down, keyPause);
    source->post(enter.up);
    return TypingEnd::submitted;
}

void typeText(std::u16string_view text, KeyboardEventSource& source, const StillValid& stillValid) {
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

        postThenPause(source, *down, textPause);
        postThenPause(source, *up, textPause);
        i = end;
    }
}

}  // namespace orvanta::KeystrokeInjector
