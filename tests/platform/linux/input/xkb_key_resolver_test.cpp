// Characters to keys on real layouts (us, de, fr) compiled from the XKB data
// on this machine, without a display server: levels, the AltGr key, the
// special keys, lock state and layout groups, and what is refused.
#include "platform/linux/input/xkb_key_resolver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/input/xkb_keyboard_event_source.h"
#include "platform/linux/input/xkb_keymap.h"

namespace orvanta {
namespace {

// XKB key codes of the pc105 evdev keymap.
constexpr std::uint32_t leftShift = 50;
// Both modifier constants are XKB key codes, the same numbering the expected chords below use, and
// the chord helpers put one of them in a chord's modifier list.
constexpr std::uint32_t rightAlt = 108;  // AltGr on de and fr

// Compiles with explicit evdev rules, the pc105 model and the given layout, with empty variant and
// options, so the result comes from the named layout and not from the environment. On failure it
// records a non-fatal failure and still returns the null pointer, so the test goes on and the
// later expectations report what went wrong.
XkbKeymapPtr keymapOf(const std::string& layout) {
    XkbKeymapPtr keymap = compileKeymap(XkbLayoutNames{"evdev", "pc105", layout, "", ""});
    if (!keymap) ADD_FAILURE() << "no keymap for " << layout << " (xkb-data missing?)";
    return keymap;
}

// All locks are off by default and the key range is the uinput one. Tests that need Caps Lock,
// another group or another range build their resolver themselves.
XkbKeyResolver resolverOf(const std::string& layout, XkbLockState locks = {}) {
    XkbKeymapPtr keymap = keymapOf(layout);
    return XkbKeyResolver(keymap.get(), locks, XkbKeyResolver::uinputKeycodes);
}

// One expectation: a character and the chord it must resolve to, or nullopt when the layout has no
// way to type it.
struct ChordCase {
    char32_t character;
    std::optional<XkbChord> chord;
};

// Builds one resolver for the layout and checks every case against it. A failure names the layout
// and the character's code point in hex, because many of these characters are hard to tell apart
// in test output.
void expectChords(const std::string& layout, const std::vector<ChordCase>& cases) {
    const XkbKeyResolver resolver = resolverOf(layout);
    for (const ChordCase& c : cases) {
        const std::optional<XkbChord> chord = resolver.chordFor(c.character);
        EXPECT_EQ(chord, c.chord) << layout << " U+" << std::hex << static_cast<std::uint32_t>(c.character);
    }
}

// A chord is a key code plus the modifier keys held around it. These three helpers build the
// unmodified, Shift and AltGr forms, always naming the left Shift and the right Alt keys defined
// above.
XkbChord plain(std::uint32_t keycode) { return {keycode, {}}; }
XkbChord shifted(std::uint32_t keycode) { return {keycode, {leftShift}}; }
XkbChord altGr(std::uint32_t keycode) { return {keycode, {rightAlt}}; }

// When a character sits on several keys, the resolver must give the main-row one: '*' resolves to
// Shift on 17. Characters with no key on us give nullopt instead of a guess.
TEST(XkbKeyResolverTest, UsLayout) {
    expectChords("us", {
                           {U'a', plain(38)},
                           {U'A', shifted(38)},
                           {U'1', plain(10)},
                           {U'!', shifted(10)},
                           {U'$', shifted(13)},
                           {U'~', shifted(49)},
                           {U'{', shifted(34)},
                           {U' ', plain(65)},
                           {U'*', shifted(17)},  // the main row, not the keypad
                           {U'+', shifted(21)},
                           {U'/', plain(61)},
                           {U'\u00E9', std::nullopt},  // é: not on us
                           {U'\u20AC', std::nullopt},  // €
                       });
}

// Relative to us, z and y trade keys: z is 29 here, while the group test below finds it at 52 on
// us. @, € and | are reached only through AltGr, and é has no key at all.
TEST(XkbKeyResolverTest, GermanLayoutWithItsLettersAndAltGrLevel) {
    expectChords("de", {
                           {U'z', plain(29)},
                           {U'y', plain(52)},
                           {U'\u00FC', plain(34)},    // ü
                           {U'\u00F6', plain(47)},    // ö
                           {U'\u00C4', shifted(48)},  // Ä
                           {U'\u00DF', plain(20)},    // ß
                           {U'?', shifted(20)},
                           {U'@', altGr(24)},
                           {U'\u20AC', altGr(26)},  // €
                           {U'|', altGr(94)},       // on the extra key left of Y
                           {U'\u00B5', altGr(58)},  // µ
                           {U'\u00E9', std::nullopt},
                       });
}

// Digits are on the shifted level of the number row: '1' is Shift on 10, while '&' is plain 10. ê
// is refused because reaching it takes a dead key, so only characters that one key plus modifiers
// can produce count as typable.
TEST(XkbKeyResolverTest, FrenchLayoutWithShiftedDigits) {
    expectChords("fr", {
                           {U'a', plain(24)},
                           {U'q', plain(38)},
                           {U'&', plain(10)},
                           {U'1', shifted(10)},
                           {U'\u00E9', plain(11)},  // é
                           {U'\u00E7', plain(18)},  // ç
                           {U'\u00E0', plain(19)},  // à
                           {U'\u00F9', plain(48)},  // ù
                           {U'M', shifted(47)},
                           {U'@', altGr(19)},
                           {U'\u20AC', altGr(26)},
                           {U'\u00EA', std::nullopt},  // ê needs the circumflex dead key
                       });
}

// Special keys are looked up by what they do rather than by a character, and they land on the same
// codes on all three layouts. textCarrier has no key, so keycodeFor answers nullopt for it.
TEST(XkbKeyResolverTest, SpecialKeysAreFoundByWhatTheyDo) {
    for (const std::string layout : {"us", "de", "fr"}) {
        const XkbKeyResolver resolver = resolverOf(layout);
        EXPECT_EQ(resolver.keycodeFor(KeyboardKey::shift), 50u) << layout;
        EXPECT_EQ(resolver.keycodeFor(KeyboardKey::end), 115u) << layout;
        EXPECT_EQ(resolver.keycodeFor(KeyboardKey::home), 110u) << layout;
        EXPECT_EQ(resolver.keycodeFor(KeyboardKey::backSpace), 22u) << layout;
        EXPECT_EQ(resolver.keycodeFor(KeyboardKey::returnKey), 36u) << layout;
        EXPECT_EQ(resolver.keycodeFor(KeyboardKey::textCarrier), std::nullopt) << layout;
    }
}

TEST(XkbKeyResolverTest, ControlCharactersAreNeverTyped) {
    // Each has a key (Tab, Return, BackSpace, Escape, Delete), but typing it
    // would move the focus, submit or edit the field.
    const XkbKeyResolver resolver = resolverOf("us");
    // Besides the five listed above, \n and NUL are also checked. Each must give nullopt even
    // where the layout has a key for it.
    for (const char32_t control : {U'\t', U'\r', U'\n', U'\b', U'\x1B', U'\x7F', U'\0'}) {
        EXPECT_EQ(resolver.chordFor(control), std::nullopt) << static_cast<std::uint32_t>(control);
    }
    // One refused character, here the tab, makes the whole string untypable.
    EXPECT_FALSE(resolver.canType(u"pass\tword"));
}

// The first member of the lock state is a modifier mask. Caps Lock's bit is found by its index in
// the compiled keymap rather than assumed. With the lock on, letters swap levels, so lowercase
// needs Shift and uppercase does not, while the digit row keeps its usual levels.
TEST(XkbKeyResolverTest, WithCapsLockOnLettersTakeTheOtherLevel) {
    XkbKeymapPtr keymap = keymapOf("us");
    const xkb_mod_index_t caps = xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_CAPS);
    const XkbKeyResolver resolver(keymap.get(), {1u << caps, 0}, XkbKeyResolver::x11Keycodes);
    EXPECT_EQ(resolver.chordFor(U'a'), shifted(38));
    EXPECT_EQ(resolver.chordFor(U'A'), plain(38));
    EXPECT_EQ(resolver.chordFor(U'1'), plain(10));  // digits do not follow Caps Lock
    EXPECT_EQ(resolver.chordFor(U'!'), shifted(10));
}

// The second member of the lock state selects the layout group. In the "us,de" keymap, group 0 is
// us and group 1 is de, so the same keymap puts z on 52 or on 29, and ü exists only in the second
// group.
TEST(XkbKeyResolverTest, TheActiveGroupOfATwoLayoutKeymapDecides) {
    XkbKeymapPtr keymap = compileKeymap(XkbLayoutNames{"evdev", "pc105", "us,de", "", ""});
    ASSERT_TRUE(keymap);
    const XkbKeyResolver first(keymap.get(), {0, 0}, XkbKeyResolver::x11Keycodes);
    const XkbKeyResolver second(keymap.get(), {0, 1}, XkbKeyResolver::x11Keycodes);
    EXPECT_EQ(first.chordFor(U'z'), plain(52));
    EXPECT_EQ(second.chordFor(U'z'), plain(29));
    EXPECT_EQ(first.chordFor(U'\u00FC'), std::nullopt);
    EXPECT_EQ(second.chordFor(U'\u00FC'), plain(34));
}

// Only codes from 9 to 30 may be sent. A chord is refused if any key in it falls outside that
// range, including the modifier: '!' sits on 10 but needs Shift on 50, so it is refused. Return is
// refused too.
TEST(XkbKeyResolverTest, KeysOutsideTheSendableRangeAreNotUsed) {
    XkbKeymapPtr keymap = keymapOf("us");
    const XkbKeyResolver narrow(keymap.get(), {}, KeycodeRange{9, 30});
    EXPECT_EQ(narrow.chordFor(U'1'), plain(10));
    EXPECT_EQ(narrow.chordFor(U'a'), std::nullopt);  // 38
    EXPECT_EQ(narrow.chordFor(U'!'), std::nullopt);  // needs Shift (50)
    EXPECT_EQ(narrow.keycodeFor(KeyboardKey::returnKey), std::nullopt);
}

// canType works on UTF-16. The empty string is typable. A string fails as soon as one character
// has no key, including an astral character written as a surrogate pair. A lone high surrogate at
// the end or a lone low surrogate at the start is refused, not skipped.
TEST(XkbKeyResolverTest, CanTypeNeedsEveryCharacterAndWholeSurrogatePairs) {
    const XkbKeyResolver resolver = resolverOf("de");
    EXPECT_TRUE(resolver.canType(u""));
    EXPECT_TRUE(resolver.canType(u"Grüße €@"));
    EXPECT_FALSE(resolver.canType(u"Grüße \U0001F600"));  // no key for an emoji
    EXPECT_FALSE(resolver.canType(std::u16string{u'a', char16_t(0xD83D)}));
    EXPECT_FALSE(resolver.canType(std::u16string{char16_t(0xDE00), u'a'}));
}

// Each character becomes the press and release of its key, with its modifiers pressed before it
// and released after it. Here each character has one modifier, so "aÄ€" gives 2 + 4 + 4 = 10
// strokes. If any single character is untypable, the whole result is nullopt rather than a partial
// list.
TEST(XkbKeyResolverTest, StrokesHoldEachCharactersModifiersAroundItsKey) {
    const XkbKeyResolver resolver = resolverOf("de");
    const std::optional<KeyStrokes> strokes = resolver.strokesFor(u"aÄ€");
    ASSERT_TRUE(strokes);
    const KeyStrokes expected = {
        {38, true},        {38, false},                                                 // a
        {leftShift, true}, {48, true},  {48, false}, {leftShift, false},                 // Ä
        {rightAlt, true},  {26, true},  {26, false}, {rightAlt, false},                  // €
    };
    EXPECT_EQ(*strokes, expected);
    EXPECT_EQ(resolver.strokesFor(u"a\U0001F600"), std::nullopt);
}

// A source that keeps what it would send.
class RecordingSource final : public XkbKeyboardEventSource {
public:
    using XkbKeyboardEventSource::XkbKeyboardEventSource;
    // Appends every stroke of each posted event in order and sends nothing, so a test can compare
    // the complete sequence.
    void post(const KeyEvent& event) override { sent.insert(sent.end(), event.strokes.begin(), event.strokes.end()); }
    std::vector<KeyStroke> sent;
};

// The event keeps its Shift flag but holds only the Home key's own stroke: the flags are not
// turned into Shift presses. textCarrier has no key, so no event can be made for it.
TEST(XkbKeyboardEventSourceTest, KeyEventsPressOrReleaseTheirKeyAndKeepTheirFlags) {
    RecordingSource source(resolverOf("us"), true);
    const std::optional<KeyEvent> down = source.createKeyEvent(KeyboardKey::home, true, KeyFlags::shift);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->flags, KeyFlags::shift);
    EXPECT_TRUE(down->text.empty());
    source.post(*down);
    source.post(*source.createKeyEvent(KeyboardKey::home, false, KeyFlags::shift));
    EXPECT_EQ(source.sent, (std::vector<KeyStroke>{{110, true}, {110, false}}));
    EXPECT_FALSE(source.createKeyEvent(KeyboardKey::textCarrier, true, KeyFlags::none));
}

TEST(XkbKeyboardEventSourceTest, TheKeyDownTextEventTypesTheTextAndItsKeyUpSendsNothing) {
    RecordingSource source(resolverOf("us"), true);
    const std::optional<KeyEvent> down = source.createTextEvent(u"hI", true);
    const std::optional<KeyEvent> up = source.createTextEvent(u"hI", false);
    ASSERT_TRUE(down && up);
    EXPECT_EQ(std::u16string(down->text.begin(), down->text.end()), u"hI");
    EXPECT_EQ(std::u16string(up->text.begin(), up->text.end()), u"hI");
    EXPECT_TRUE(up->strokes.empty());
    source.post(*down);
    source.post(*up);
    EXPECT_EQ(source.sent, (std::vector<KeyStroke>{{43, true}, {43, false}, {50, true}, {31, true}, {31, false},
                                                   {50, false}}));
}

// A text event accepts up to 20 UTF-16 units and refuses 21. It is also refused, on both key-down
// and key-up, when a character is untypable, as ß is on us. canType has no such length limit and
// accepts 45 units.
TEST(XkbKeyboardEventSourceTest, TextEventsAreRefusedWhenTooLongOrNotTypable) {
    RecordingSource source(resolverOf("us"), true);
    EXPECT_TRUE(source.createTextEvent(std::u16string(20, u'a'), true));
    EXPECT_FALSE(source.createTextEvent(std::u16string(21, u'a'), true));
    EXPECT_FALSE(source.createTextEvent(u"stra\u00DFe", true));
    EXPECT_FALSE(source.createTextEvent(u"stra\u00DFe", false));
    EXPECT_FALSE(source.canType(u"stra\u00DFe"));
    EXPECT_TRUE(source.canType(std::u16string(45, u'a')));
}

}  // namespace
}  // namespace orvanta
