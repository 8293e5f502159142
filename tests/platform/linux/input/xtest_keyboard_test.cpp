// Typing the password through XTEST into a real X window (Xvfb, started by
// run_with_xvfb.sh) on the us, de and fr layouts: the field is cleared,
// the password arrives whole, shifted and AltGr characters included, Return
// comes last; a password the layout cannot type sends no key at all.
// GoogleTest and the test environment before Xlib: Xlib's None and Success
// macros break their headers.
#include <gtest/gtest.h>

#include "support/test_environment.h"
// clang-format off
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
// clang-format on

#include <cstdlib>
#include <future>
#include <string>

#include "platform/linux/input/linux_accessibility_trust.h"
#include "platform/linux/input/xtest_keyboard_event_poster.h"
#include "runtime/scoped_blocking_call.h"
#include "support/environment_value.h"
#include "unlock/keystroke_injector.h"
#include "x11_text_field.h"

namespace orvanta {
namespace {

using testing::utf32;
using testing::X11TextField;
using Kind = KeystrokeError::Kind;

class XTestTypingTest : protected testing::TestEnvironment, public ::testing::Test {
protected:
    void SetUp() override {
        display = testing::environmentValue("ORVANTA_TEST_DISPLAY");
        ASSERT_FALSE(display.empty()) << "run through run_with_xvfb.sh";
        useLayout("us");
    }
    void TearDown() override {
        setCapsLock(false);
        useLayout("us");
    }

    void useLayout(const std::string& layout) {
        const std::string command =
            "setxkbmap -display " + display + " -rules evdev -model pc105 -layout " + layout;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    void setCapsLock(bool on) {
        Display* x = XOpenDisplay(display.c_str());
        ASSERT_NE(x, nullptr);
        XkbLockModifiers(x, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
        XSync(x, False);
        XCloseDisplay(x);
    }

    // Types `password` through XTEST, with the real keyboard-permission check
    // of this display; answers the error kind it failed with, if any.
    std::optional<Kind> type(const std::string& password,
                             KeystrokeInjector::StillValid stillValid = [] { return true; }) {
        LinuxAccessibilityConfig trustConfig;
        trustConfig.uinputPath = "/nonexistent/uinput";
        trustConfig.display = display;
        trustConfig.sessionType = "x11";
        LinuxAccessibilityTrust trust(trustConfig);
        XTestKeyboardEventPoster xtest(XTestKeyboardConfig{display, "x11"});
        try {
            // Typed on a thread of its own, as the application types in the background.
            std::async(std::launch::async, [&] { KeystrokeInjector::typePassword(bytesOf(password), {trust, &xtest}, stillValid); })
                .get();
        } catch (const KeystrokeError& error) {
            return error.kind();
        }
        return std::nullopt;
    }

    std::string display;
};

struct LayoutCase {
    const char* layout;
    std::string password;
};

TEST_F(XTestTypingTest, ThePasswordReplacesWhatTheFieldHeldAndReturnSubmitsIt) {
    const std::vector<LayoutCase> cases = {
        {"us", "Pa$$w0rd!~{}|\"<>?"},
        {"de", "Grüße€@|µÄö~\\{}"},
        {"fr", "éèçàù&1AZ€@#\\"},
    };
    for (const LayoutCase& c : cases) {
        useLayout(c.layout);
        X11TextField field(display, U"stale text", 3);  // the caret in the middle of old text
        EXPECT_EQ(type(c.password), std::nullopt) << c.layout;
        field.receive();
        EXPECT_EQ(field.text(), utf32(c.password)) << c.layout;
        EXPECT_EQ(field.submitted(), std::vector<std::u32string>{utf32(c.password)}) << c.layout;
    }
}

TEST_F(XTestTypingTest, ALongPasswordArrivesWholeAcrossChunks) {
    const std::string password = "The quick brown fox jumps over the lazy dog! 0123456789 (QWERTY)";
    X11TextField field(display, U"", 0);
    EXPECT_EQ(type(password), std::nullopt);
    field.receive();
    EXPECT_EQ(field.submitted(), std::vector<std::u32string>{utf32(password)});
}

TEST_F(XTestTypingTest, CapsLockOnTheServerDoesNotChangeWhatIsTyped) {
    setCapsLock(true);
    X11TextField field(display, U"", 0);
    EXPECT_EQ(type("aBc1!"), std::nullopt);
    field.receive();
    EXPECT_EQ(field.submitted(), std::vector<std::u32string>{U"aBc1!"});
}

TEST_F(XTestTypingTest, APasswordTheLayoutCannotTypeSendsNoKeyAtAll) {
    X11TextField field(display, U"stale", 2);
    EXPECT_EQ(type("passwort\xC3\x9F"), Kind::eventCreationFailed);  // ß is not on us
    field.receive();
    EXPECT_EQ(field.keyPresses(), 0u);
    EXPECT_EQ(field.text(), U"stale");
    EXPECT_TRUE(field.submitted().empty());
}

TEST_F(XTestTypingTest, AbortingAfterTheFirstChunkLeavesItInTheFieldWithoutReturn) {
    const std::string password(30, 'k');
    int asked = 0;
    X11TextField field(display, U"old", 3);
    EXPECT_EQ(type(password, [&] { return ++asked < 3; }), Kind::aborted);  // after clearing, chunk 1, chunk 2
    field.receive();
    EXPECT_EQ(field.text(), std::u32string(20, U'k'));
    EXPECT_TRUE(field.submitted().empty());
}

TEST_F(XTestTypingTest, ASourceCannotBeOpenedWithoutXTest) {
    ScopedAllowBlocking allow("the test opens the sources itself to see which ones open");
    XTestKeyboardEventPoster without(XTestKeyboardConfig{testing::environmentValue("ORVANTA_TEST_DISPLAY_NO_XTEST"), "x11"});
    EXPECT_EQ(without.createSource(), nullptr);
    XTestKeyboardEventPoster wayland(XTestKeyboardConfig{display, "wayland"});
    EXPECT_EQ(wayland.createSource(), nullptr);
    XTestKeyboardEventPoster with(XTestKeyboardConfig{display, "x11"});
    EXPECT_NE(with.createSource(), nullptr);
}

}  // namespace
}  // namespace orvanta
