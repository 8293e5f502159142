// The uinput path without the device (this machine has no /dev/uinput): the
// events written for strokes of real layouts, and what opening reports.
#include "platform/linux/input/uinput_events.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/input/uinput_keyboard_event_poster.h"
#include "platform/linux/input/xkb_key_resolver.h"
#include "platform/linux/input/xkb_keymap.h"
#include "support/temporary_directory.h"

namespace orvanta {
namespace {

// Value 1 is a press and 0 a release.
UinputEvent key(std::uint16_t code, bool down) { return {EV_KEY, code, down ? 1 : 0}; }
// Marks the end of one batch of events; the expectations below put one after every key event.
UinputEvent report() { return {EV_SYN, SYN_REPORT, 0}; }

// Throws when the layout does not compile, so a test fails with a message instead of resolving
// against a null keymap.
XkbKeyResolver uinputResolverOf(const std::string& layout) {
    const XkbKeymapPtr keymap = compileKeymap(XkbLayoutNames{"evdev", "pc105", layout, "", ""});
    if (!keymap) throw std::runtime_error("no keymap for " + layout);
    return XkbKeyResolver(keymap.get(), {}, XkbKeyResolver::uinputKeycodes);
}

TEST(UinputEventsTest, EachStrokeIsAKeyEventFollowedByAReport) {
    // XKB keycodes are evdev codes plus 8, so keycode 38 is KEY_A (30); each stroke becomes its
    // key event followed by a report.
    const KeyStrokes strokes = {{38, true}, {38, false}};
    EXPECT_EQ(uinputEventsFor(strokes), (UinputEvents{key(KEY_A, true), report(), key(KEY_A, false), report()}));
    // No strokes give no events, not even a lone report.
    EXPECT_TRUE(uinputEventsFor({}).empty());
}

TEST(UinputEventsTest, GermanAtSignIsAltGrAndQ) {
    const std::optional<KeyStrokes> strokes = uinputResolverOf("de").strokesFor(u"@");
    ASSERT_TRUE(strokes);
    // On the German layout @ is AltGr+Q, AltGr being right Alt, held down around the Q tap.
    EXPECT_EQ(uinputEventsFor(*strokes), (UinputEvents{key(KEY_RIGHTALT, true), report(), key(KEY_Q, true), report(),
                                                       key(KEY_Q, false), report(), key(KEY_RIGHTALT, false),
                                                       report()}));
}

TEST(UinputEventsTest, FrenchOneIsShiftAndTheAmpersandKey) {
    const std::optional<KeyStrokes> strokes = uinputResolverOf("fr").strokesFor(u"1a");
    ASSERT_TRUE(strokes);
    // On the French layout the digit row needs Shift, so "1" is Shift and the KEY_1 key, and "a"
    // sits on the key that is Q on a US keyboard.
    EXPECT_EQ(uinputEventsFor(*strokes),
              (UinputEvents{key(KEY_LEFTSHIFT, true), report(), key(KEY_1, true), report(), key(KEY_1, false), report(),
                            key(KEY_LEFTSHIFT, false), report(), key(KEY_Q, true), report(), key(KEY_Q, false),
                            report()}));
}

TEST(UinputEventsTest, TheSpecialKeysAreTheirEvdevKeys) {
    const XkbKeyResolver resolver = uinputResolverOf("us");
    // Turns a special key into its XKB keycode, then reads the evdev code of the single event made
    // for it.
    const auto evdevOf = [&](KeyboardKey k) {
        const UinputEvents events = uinputEventsFor({{*resolver.keycodeFor(k), true}});
        return events.front().code;
    };
    EXPECT_EQ(evdevOf(KeyboardKey::shift), KEY_LEFTSHIFT);
    EXPECT_EQ(evdevOf(KeyboardKey::end), KEY_END);
    EXPECT_EQ(evdevOf(KeyboardKey::home), KEY_HOME);
    EXPECT_EQ(evdevOf(KeyboardKey::backSpace), KEY_BACKSPACE);
    EXPECT_EQ(evdevOf(KeyboardKey::returnKey), KEY_ENTER);
}

// For each code point from 0x20 to 0x1FFF that the layout can type, the chord's keycode minus the
// XKB offset of 8 must fall between the first and last keys the device declares.
TEST(UinputEventsTest, EveryTypableCharacterUsesAKeyTheDeviceDeclares) {
    for (const std::string layout : {"us", "de", "fr"}) {
        const XkbKeyResolver resolver = uinputResolverOf(layout);
        for (char32_t c = 0x20; c < 0x2000; ++c) {
            const std::optional<XkbChord> chord = resolver.chordFor(c);
            if (!chord) continue;
            EXPECT_GE(chord->keycode - 8, firstUinputKey) << layout;
            EXPECT_LE(chord->keycode - 8, lastUinputKey) << layout;
        }
    }
}

// Availability is only whether the path opens for writing: a missing file gives false, an empty
// regular file gives true.
TEST(UinputKeyboardEventPosterTest, AvailabilityIsWhetherTheDeviceOpensForWriting) {
    testing::TemporaryDirectory dir;
    const std::string device = (dir.path() / "uinput").string();
    EXPECT_FALSE(UinputKeyboardEventPoster::isAvailable(device));
    std::ofstream(device) << "";
    EXPECT_TRUE(UinputKeyboardEventPoster::isAvailable(device));
}

TEST(UinputKeyboardEventPosterTest, OpeningSomethingThatIsNotAUinputDeviceGivesNothing) {
    testing::TemporaryDirectory dir;
    UinputKeyboardConfig config;
    config.layout = XkbLayoutNames{"", "", "us", "", ""};
    config.devicePath = (dir.path() / "missing").string();
    // Unlike isAvailable, open also sets up the device, so a missing path, a plain file and
    // /dev/null each give nullptr.
    EXPECT_EQ(UinputKeyboardEventPoster::open(config), nullptr);
    config.devicePath = (dir.path() / "plain-file").string();
    std::ofstream(config.devicePath) << "";
    EXPECT_EQ(UinputKeyboardEventPoster::open(config), nullptr);  // the device ioctls fail on a file
    config.devicePath = "/dev/null";
    EXPECT_EQ(UinputKeyboardEventPoster::open(config), nullptr);
}

}  // namespace
}  // namespace orvanta
