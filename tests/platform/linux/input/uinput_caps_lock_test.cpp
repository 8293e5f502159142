// Caps Lock on the uinput path without the device (this machine has no
// /dev/uinput, and no compositor to set the LED): reading the LED from
// stand-in sysfs folders and from nodes that are no input devices, and the
// keys the whole typing sequence sends for a password with Caps Lock on, off
// and unknown, on real layouts.
#include "platform/linux/input/caps_lock_led.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/input/uinput_event_source.h"
#include "platform/linux/input/uinput_keyboard_event_poster.h"
#include "platform/linux/input/xkb_keymap.h"
#include "support/temporary_directory.h"
#include "support/test_environment.h"
#include "unlock/keystroke_injector.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A device folder as sysfs shows it, with the input-leds class device when
// `brightness` is given.
fs::path deviceFolder(const fs::path& root, const std::string& name, std::optional<std::string> brightness) {
    // Mirrors sysfs: root/name, plus a name::capslock child holding a brightness file only when a
    // value is given.
    const fs::path device = root / name;
    fs::create_directories(device);
    if (brightness) {
        fs::create_directories(device / (name + "::capslock"));
        // The text is written exactly as given, so an empty value leaves an empty brightness file
        // rather than no file.
        std::ofstream(device / (name + "::capslock") / "brightness") << *brightness;
    }
    return device;
}

TEST(CapsLockLedTest, TheInputLedsClassDeviceTellsTheLed) {
    testing::TemporaryDirectory dir;
    // "1\n" reads as lit and "0\n" as off; a folder without the LED child, an empty brightness
    // file, a missing folder and an empty path each give nullopt, never off.
    EXPECT_EQ(capsLockLedFromSysfs(deviceFolder(dir.path(), "input7", "1\n").string()), true);
    EXPECT_EQ(capsLockLedFromSysfs(deviceFolder(dir.path(), "input8", "0\n").string()), false);
    EXPECT_EQ(capsLockLedFromSysfs(deviceFolder(dir.path(), "input9", std::nullopt).string()), std::nullopt);
    EXPECT_EQ(capsLockLedFromSysfs(deviceFolder(dir.path(), "input10", "").string()), std::nullopt);
    EXPECT_EQ(capsLockLedFromSysfs((dir.path() / "missing").string()), std::nullopt);
    EXPECT_EQ(capsLockLedFromSysfs(""), std::nullopt);
}

TEST(CapsLockLedTest, ABrightnessFileThatWouldBlockIsNotWaitedFor) {
    testing::TemporaryDirectory dir;
    const fs::path device = deviceFolder(dir.path(), "input3", std::nullopt);
    fs::create_directories(device / "input3::capslock");
    // With no writer, a plain open of this FIFO would block; the reader has to give up and report
    // nothing instead of hanging the test.
    ASSERT_EQ(::mkfifo((device / "input3::capslock" / "brightness").c_str(), 0600), 0);
    EXPECT_EQ(capsLockLedFromSysfs(device.string()), std::nullopt);
}

TEST(CapsLockLedTest, ANodeThatIsNoInputDeviceTellsNothing) {
    testing::TemporaryDirectory dir;
    const fs::path plain = dir.path() / "event0";
    std::ofstream(plain) << "";
    // The empty file and /dev/null both open but are no input devices, so the LED query on them
    // answers nothing; a missing path and an empty path give nothing as well.
    EXPECT_EQ(capsLockLedFromEventNode(plain.string()), std::nullopt);
    EXPECT_EQ(capsLockLedFromEventNode("/dev/null"), std::nullopt);
    EXPECT_EQ(capsLockLedFromEventNode((dir.path() / "missing").string()), std::nullopt);
    EXPECT_EQ(capsLockLedFromEventNode(""), std::nullopt);
}

TEST(CapsLockLedTest, TheSysfsLedComesFirstAndNeitherReadingMakesTheStateUnknown) {
    testing::TemporaryDirectory dir;
    // /dev/null answers no LED query, so on and off here come from sysfs alone; with no LED in
    // either place the state is unknown, not off.
    EXPECT_EQ(readCapsLockLed(deviceFolder(dir.path(), "input1", "1").string(), "/dev/null"), CapsLockState::on);
    EXPECT_EQ(readCapsLockLed(deviceFolder(dir.path(), "input2", "0").string(), "/dev/null"), CapsLockState::off);
    EXPECT_EQ(readCapsLockLed(deviceFolder(dir.path(), "input4", std::nullopt).string(), "/dev/null"),
              CapsLockState::unknown);
    EXPECT_EQ(readCapsLockLed("", ""), CapsLockState::unknown);
}

// settleTimeLeft counts down uinputSettleTime from creation and clamps at zero. Example: created
// at 10s, asked at 10.3s it gives uinputSettleTime minus 300ms; asked an hour later it gives zero,
// not a negative span.
TEST(UinputSettleTest, ANewDeviceWaitsOutTheRestOfItsFirstSecond) {
    // Only the difference from this point counts, so any origin on the steady clock serves.
    const auto created = std::chrono::steady_clock::time_point{} + 10s;
    EXPECT_EQ(settleTimeLeft(created, created), uinputSettleTime);
    EXPECT_EQ(settleTimeLeft(created, created + 300ms), uinputSettleTime - 300ms);
    EXPECT_EQ(settleTimeLeft(created, created + uinputSettleTime), std::chrono::steady_clock::duration::zero());
    EXPECT_EQ(settleTimeLeft(created, created + 1h), std::chrono::steady_clock::duration::zero());
}

// A keyboard whose sources are the uinput path's, on a real layout and a
// given Caps Lock state, with the events kept instead of written.
class RecordedUinputKeyboard final : public KeyboardEventPoster {
public:
    // Compiles the given layout with the evdev rules and pc105 model; the Caps Lock state is fixed
    // for every source this keyboard makes.
    RecordedUinputKeyboard(const std::string& layout, CapsLockState caps)
        : keymap_(compileKeymap(XkbLayoutNames{"evdev", "pc105", layout, "", ""})), caps_(caps) {}

    // Only EV_KEY events are kept, in order, so the expectations list key transitions without the
    // reports between them.
    std::vector<std::pair<std::uint16_t, std::int32_t>> keys;  // (evdev code, 1 down / 0 up)

private:
    std::unique_ptr<KeyboardEventSource> doCreateSource() override {
        // Each source hands its event batches to this callback, which appends to keys instead of
        // writing to a device.
        return makeUinputEventSource(keymap_.get(), caps_, [this](const UinputEvents& events) {
            for (const UinputEvent& e : events) {
                if (e.type == EV_KEY) keys.emplace_back(e.code, e.value);
            }
        });
    }
    // Pauses are skipped so the typing sequence runs without waiting.
    void doSleep(std::chrono::microseconds) override {}

    XkbKeymapPtr keymap_;
    CapsLockState caps_;
};

using Keys = std::vector<std::pair<std::uint16_t, std::int32_t>>;

Keys keyTap(std::uint16_t code) { return {{code, 1}, {code, 0}}; }
// Left Shift is pressed before the key and released after it.
Keys shiftedKeyTap(std::uint16_t code) { return {{KEY_LEFTSHIFT, 1}, {code, 1}, {code, 0}, {KEY_LEFTSHIFT, 0}}; }
Keys join(std::initializer_list<Keys> parts) {
    Keys all;
    for (const Keys& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}
// End; Shift+Home; BackSpace.
Keys clearing() {
    // Typed before every password: End, then Home with Shift held selects from the end back to the
    // start, and BackSpace deletes that selection.
    return join({keyTap(KEY_END), {{KEY_LEFTSHIFT, 1}}, keyTap(KEY_HOME), {{KEY_LEFTSHIFT, 0}}, keyTap(KEY_BACKSPACE)});
}

struct CapsCase {
    const char* name;
    const char* layout;
    CapsLockState caps;
    std::string password;  // UTF-8
    Keys text;
    bool returnPressed;
};

class UinputCapsLockTypingTest : public ::testing::Test {
protected:
    UinputCapsLockTypingTest() { env.accessibility.setTrusted(true); }
    testing::TestEnvironment env;
};

TEST_F(UinputCapsLockTypingTest, ThePasswordComesOutAsWrittenWithCapsLockOnOrOffAndIsNotSubmittedWhenUnknown) {
    // With Caps Lock on, letters swap their shift: "a" becomes Shift+A and "B" a plain B, while
    // "1" and "!" keep theirs. Unknown sends the same keys as off but no Return. On the German
    // layout the umlaut sits on the apostrophe key and z on the Y key.
    const std::vector<CapsCase> cases = {
        {"us, off", "us", CapsLockState::off, "aB1!", join({keyTap(KEY_A), shiftedKeyTap(KEY_B), keyTap(KEY_1), shiftedKeyTap(KEY_1)}),
         true},
        {"us, on", "us", CapsLockState::on, "aB1!", join({shiftedKeyTap(KEY_A), keyTap(KEY_B), keyTap(KEY_1), shiftedKeyTap(KEY_1)}),
         true},
        {"us, unknown", "us", CapsLockState::unknown, "aB1!",
         join({keyTap(KEY_A), shiftedKeyTap(KEY_B), keyTap(KEY_1), shiftedKeyTap(KEY_1)}), false},
        // German umlauts follow Caps Lock like letters; the digit row does not.
        {"de, on", "de", CapsLockState::on, "\xC3\xA4\xC3\x84z2",
         join({shiftedKeyTap(KEY_APOSTROPHE), keyTap(KEY_APOSTROPHE), shiftedKeyTap(KEY_Y), keyTap(KEY_2)}), true},
        {"de, off", "de", CapsLockState::off, "\xC3\xA4\xC3\x84z2",
         join({keyTap(KEY_APOSTROPHE), shiftedKeyTap(KEY_APOSTROPHE), keyTap(KEY_Y), keyTap(KEY_2)}), true},
    };
    for (const CapsCase& c : cases) {
        RecordedUinputKeyboard keyboard(c.layout, c.caps);
        // The password goes in as its raw UTF-8 bytes, as typePassword takes them.
        const std::vector<std::uint8_t> bytes(c.password.begin(), c.password.end());
        // Typed on a thread of its own, as the application types in the background.
        const KeystrokeInjector::TypingEnd end =
            std::async(std::launch::async, [&] { return KeystrokeInjector::typePassword(bytes, {env.accessibility, &keyboard}, [] { return true; }); })
                .get();

        // Only a known Caps Lock state ends in submitted; unknown ends awaiting Return.
        EXPECT_EQ(end, c.returnPressed ? KeystrokeInjector::TypingEnd::submitted
                                       : KeystrokeInjector::TypingEnd::awaitingReturn)
            << c.name;
        // Expected keys: the clearing sequence, then the text, then an Enter tap only when the
        // password is submitted.
        EXPECT_EQ(keyboard.keys, join({clearing(), c.text, c.returnPressed ? keyTap(KEY_ENTER) : Keys{}})) << c.name;
    }
}

}  // namespace
}  // namespace orvanta
