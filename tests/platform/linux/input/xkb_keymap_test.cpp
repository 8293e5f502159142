// Layout names: compiling keymaps from them, the system keyboard file, and
// the fallbacks the uinput path takes a layout from.
#include "platform/linux/input/xkb_keymap.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/input/keyboard_layout_sources.h"
#include "platform/linux/input/xkb_key_resolver.h"
#include "support/temporary_directory.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// Empty rules and model leave xkbcommon to pick its defaults, so the layout alone is enough. An
// unknown layout makes compilation fail and gives a null pointer, not a fallback keymap.
TEST(CompileKeymapTest, NamedLayoutsCompileAndUnknownOnesDoNot) {
    EXPECT_TRUE(compileKeymap(XkbLayoutNames{"", "", "de", "", ""}));
    EXPECT_TRUE(compileKeymap(XkbLayoutNames{"evdev", "pc105", "fr", "", ""}));
    EXPECT_FALSE(compileKeymap(XkbLayoutNames{"", "", "no-such-layout", "", ""}));
}

// The order of calls matters. With nullopt, xkbcommon reads XKB_DEFAULT_LAYOUT. Explicit names
// ignore the variable. Once the variable is unset, nullopt gives the default layout, which places
// z where us does.
TEST(CompileKeymapTest, WithoutNamesTheEnvironmentChoosesAndNamesOverrideIt) {
    ::setenv("XKB_DEFAULT_LAYOUT", "de", 1);
    XkbKeymapPtr fromEnvironment = compileKeymap(std::nullopt);
    XkbKeymapPtr named = compileKeymap(XkbLayoutNames{"", "", "us", "", ""});
    ::unsetenv("XKB_DEFAULT_LAYOUT");
    XkbKeymapPtr fromDefaults = compileKeymap(std::nullopt);
    ASSERT_TRUE(fromEnvironment && named && fromDefaults);

    // Where z lands tells the layouts apart: 29 on de and 52 on us.
    const auto keyOfZ = [](const XkbKeymapPtr& keymap) {
        return XkbKeyResolver(keymap.get(), {}, XkbKeyResolver::x11Keycodes).chordFor(U'z')->keycode;
    };
    EXPECT_EQ(keyOfZ(fromEnvironment), 29u);  // de: Z where us has Y
    EXPECT_EQ(keyOfZ(named), 52u);
    EXPECT_EQ(keyOfZ(fromDefaults), 52u);
}

class KeyboardDefaultsTest : public ::testing::Test {
protected:
    // Every write goes to one file named keyboard inside the fixture's own temporary directory.
    fs::path write(const std::string& text) {
        const fs::path path = dir.path() / "keyboard";
        std::ofstream(path) << text;
        return path;
    }
    testing::TemporaryDirectory dir;
};

TEST_F(KeyboardDefaultsTest, ReadsTheDebianKeyboardFile) {
    const fs::path path = write(
        "# KEYBOARD CONFIGURATION FILE\n"
        "\n"
        "XKBMODEL=\"pc105\"\n"
        "XKBLAYOUT=\"de\"\n"
        "XKBVARIANT='nodeadkeys'\n"
        "XKBOPTIONS=\"\"\n"
        "  BACKSPACE=guess\n");
    // The comment line, the blank line and the BACKSPACE line are ignored, and both double and
    // single quotes are stripped. The file supplies no rules, so that field stays empty.
    EXPECT_EQ(readKeyboardDefaults(path), (XkbLayoutNames{"", "pc105", "de", "nodeadkeys", ""}));
}

TEST_F(KeyboardDefaultsTest, AFileWithoutALayoutOrNoFileGivesNothing) {
    // An empty layout counts as no layout, so a model alone still gives nothing.
    EXPECT_EQ(readKeyboardDefaults(write("XKBMODEL=pc105\nXKBLAYOUT=\"\"\n")), std::nullopt);
    EXPECT_EQ(readKeyboardDefaults((dir.path() / "missing").string()), std::nullopt);
}

// With no desktop, the layout is taken from the environment first. When the environment names one,
// the answer is nullopt so that xkbcommon reads the variables itself. Otherwise the keyboard
// file's layout is used, and without that file the answer is nullopt again.
TEST_F(KeyboardDefaultsTest, WithoutADesktopOrSystemChoiceTheEnvironmentThenTheSystemKeyboard) {
    KeyboardLayoutSources sources;
    sources.currentDesktop = "";  // no desktop whose settings are read, and no localed to ask
    sources.keyboardDefaultsPath = write("XKBLAYOUT=fr\n").string();

    sources.environmentNamesLayout = true;
    EXPECT_EQ(sessionLayoutNames(sources), std::nullopt);  // xkbcommon reads XKB_DEFAULT_*
    sources.environmentNamesLayout = false;
    EXPECT_EQ(sessionLayoutNames(sources), (XkbLayoutNames{"", "", "fr", "", ""}));
    sources.keyboardDefaultsPath = (dir.path() / "missing").string();
    EXPECT_EQ(sessionLayoutNames(sources), std::nullopt);  // xkbcommon's default
}

}  // namespace
}  // namespace orvanta
