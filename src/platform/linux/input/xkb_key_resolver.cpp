// Building the character table of a layout by pressing its keys on an
// xkbcommon state.
#include "platform/linux/input/xkb_key_resolver.h"

#include <cstring>

#include "platform/linux/input/xkb_keymap.h"

namespace orvanta {

namespace {

bool isKeypadKeysym(xkb_keysym_t keysym) { return keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_Equal; }

// Whether any level of the key, in `layout`, is a keypad symbol.
bool isKeypadKey(xkb_keymap* keymap, xkb_keycode_t keycode, xkb_layout_index_t layout) {
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, keycode, layout);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, level, &syms);
        for (int k = 0; k < count; ++k) {
            if (isKeypadKeysym(syms[k])) return true;
        }
    }
    return false;
}

// The single symbol of the key's first level, or XKB_KEY_NoSymbol.
xkb_keysym_t baseKeysym(xkb_keymap* keymap, xkb_keycode_t keycode, xkb_layout_index_t layout) {
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, 0, &syms);
    return count == 1 ? syms[0] : XKB_KEY_NoSymbol;
}

// The lowest sendable key whose first level is `keysym`, preferring the key
// named `preferredName` (the left Shift, the right Alt as AltGr).
std::optional<std::uint32_t> keyWithBaseKeysym(xkb_keymap* keymap, xkb_layout_index_t layout, KeycodeRange sendable,
                                               xkb_keysym_t keysym, const char* preferredName = nullptr) {
    std::optional<std::uint32_t> found;
    for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keymap); keycode <= xkb_keymap_max_keycode(keymap);
         ++keycode) {
        if (!sendable.contains(keycode) || baseKeysym(keymap, keycode, layout) != keysym) continue;
        const char* name = xkb_keymap_key_get_name(keymap, keycode);
        if (preferredName != nullptr && name != nullptr && std::strcmp(name, preferredName) == 0) return keycode;
        if (!found) found = keycode;
    }
    return found;
}

// Printable characters only: no C0 or C1 controls, no DEL.
bool isTypableCharacter(char32_t character) {
    return character >= 0x20 && !(character >= 0x7F && character <= 0x9F) && character <= 0x10FFFF;
}

// Calls `visit` with each code point of `text`; false (after visiting the
// code points before it) at an unpaired surrogate.
template <class Visit>
bool forEachCodePoint(std::u16string_view text, Visit&& visit) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            const char32_t high = unit - 0xD800;
            const char32_t low = text[i + 1] - 0xDC00;
            ++i;
            if (!visit(static_cast<char32_t>(0x10000 + (high << 10) + low))) return false;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        } else if (!visit(static_cast<char32_t>(unit))) {
            return false;
        }
    }
    return true;
}

}  // namespace

XkbKeyResolver::XkbKeyResolver(xkb_keymap* keymap, XkbLockState locks, KeycodeRange sendable) {
    const xkb_layout_index_t layout = locks.layout < xkb_keymap_num_layouts(keymap) ? locks.layout : 0;
    shift_ = keyWithBaseKeysym(keymap, layout, sendable, XKB_KEY_Shift_L, "LFSH");
    end_ = keyWithBaseKeysym(keymap, layout, sendable, XKB_KEY_End);
    home_ = keyWithBaseKeysym(keymap, layout, sendable, XKB_KEY_Home);
    backSpace_ = keyWithBaseKeysym(keymap, layout, sendable, XKB_KEY_BackSpace);
    return_ = keyWithBaseKeysym(keymap, layout, sendable, XKB_KEY_Return);
    const std::optional<std::uint32_t> level3 =
        keyWithBaseKeysym(keymap, layout, sendable, XKB_KEY_ISO_Level3_Shift, "RALT");

    // Modifier combinations, fewest first.
    std::vector<std::vector<std::uint32_t>> combinations = {{}};
    if (shift_) combinations.push_back({*shift_});
    if (level3) combinations.push_back({*level3});
    if (shift_ && level3) combinations.push_back({*shift_, *level3});

    for (const std::vector<std::uint32_t>& modifiers : combinations) {
        const XkbStatePtr state(xkb_state_new(keymap));
        if (!state) continue;
        xkb_state_update_mask(state.get(), 0, 0, locks.lockedModifiers, 0, 0, layout);
        for (std::uint32_t modifier : modifiers) xkb_state_update_key(state.get(), modifier, XKB_KEY_DOWN);
        for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keymap); keycode <= xkb_keymap_max_keycode(keymap);
             ++keycode) {
            if (!sendable.contains(keycode) || keycode == shift_ || keycode == level3) continue;
            if (isKeypadKey(keymap, keycode, layout)) continue;
            const char32_t character = xkb_state_key_get_utf32(state.get(), keycode);
            if (!isTypableCharacter(character) || chords_.contains(character)) continue;
            chords_.emplace(character, XkbChord{keycode, modifiers});
        }
    }
}

std::optional<std::uint32_t> XkbKeyResolver::keycodeFor(KeyboardKey key) const {
    switch (key) {
    case KeyboardKey::shift: return shift_;
    case KeyboardKey::end: return end_;
    case KeyboardKey::home: return home_;
    case KeyboardKey::backSpace: return backSpace_;
    case KeyboardKey::returnKey: return return_;
    case KeyboardKey::textCarrier: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<XkbChord> XkbKeyResolver::chordFor(char32_t character) const {
    const auto found = chords_.find(character);
    if (found == chords_.end()) return std::nullopt;
    return found->second;
}

bool XkbKeyResolver::canType(std::u16string_view text) const {
    return forEachCodePoint(text, [this](char32_t character) { return chords_.contains(character); });
}

std::optional<KeyStrokes> XkbKeyResolver::strokesFor(std::u16string_view text) const {
    KeyStrokes strokes;
    strokes.reserve(text.size() * 6);  // at most two modifiers, down and up, and the key
    const bool typable = forEachCodePoint(text, [&](char32_t character) {
        const auto found = chords_.find(character);
        if (found == chords_.end()) return false;
        const XkbChord& chord = found->second;
        for (std::uint32_t modifier : chord.modifiers) strokes.push_back({modifier, true});
        strokes.push_back({chord.keycode, true});
        strokes.push_back({chord.keycode, false});
        for (auto modifier = chord.modifiers.rbegin(); modifier != chord.modifiers.rend(); ++modifier) {
            strokes.push_back({*modifier, false});
        }
        return true;
    });
    if (!typable) return std::nullopt;
    return strokes;
}

}  // namespace orvanta
