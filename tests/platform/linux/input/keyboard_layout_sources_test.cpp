// Where the uinput path finds the session's layout: GNOME's settings read
// through the real gsettings tool from a stand-in keyfile, KDE's kxkbrc from
// stand-in files, the system's keyboard from a stand-in for localed (the
// D-Bus query itself is tested against a mocked localed with the session
// backend), the fallbacks, and the order among them.
#include "platform/linux/input/keyboard_layout_sources.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/input/gnome_input_sources.h"
#include "platform/linux/input/gvariant_text.h"
#include "platform/linux/input/kde_keyboard_settings.h"
#include "platform/linux/input/program_output.h"
#include "support/temporary_directory.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

XkbLayoutNames layout(std::string name, std::string variant = "", std::string options = "", std::string model = "") {
    return XkbLayoutNames{"", std::move(model), std::move(name), std::move(variant), std::move(options)};
}

TEST(GVariantTextTest, ListsOfStringsAndOfStringPairs) {
    EXPECT_EQ(parseStringPairList("[('xkb', 'us'), ('xkb', 'de+nodeadkeys')]"),
              (std::vector<StringPair>{{"xkb", "us"}, {"xkb", "de+nodeadkeys"}}));
    EXPECT_EQ(parseStringPairList("@a(ss) []"), std::vector<StringPair>{});
    EXPECT_EQ(parseStringPairList("[(\"ibus\", \"it's\")]"), (std::vector<StringPair>{{"ibus", "it's"}}));
    EXPECT_EQ(parseStringList("['caps:escape', 'a\\'b', '\\u00e9']"),
              (std::vector<std::string>{"caps:escape", "a'b", "\xC3\xA9"}));
    EXPECT_EQ(parseStringList("@as []"), std::vector<std::string>{});
}

TEST(GVariantTextTest, AnythingElseIsRefused) {
    for (const char* text : {"", "[", "[('xkb', 'us')", "[('xkb')]", "[('xkb', 'us')] x", "@as [('a', 'b')]",
                             "uint32 0", "['unterminated]", "['bad \\q escape']", "[('a', 'b'),]"}) {
        EXPECT_EQ(parseStringPairList(text), std::nullopt) << text;
    }
    for (const char* text : {"[('a', 'b')]", "@a(ss) []", "['a' 'b']", "true"}) {
        EXPECT_EQ(parseStringList(text), std::nullopt) << text;
    }
}

std::string gnomeListing(const std::string& sources, const std::string& recent, const std::string& options) {
    return "org.gnome.desktop.input-sources current uint32 0\n"
           "org.gnome.desktop.input-sources mru-sources " + recent + "\n"
           "org.gnome.desktop.input-sources per-window false\n"
           "org.gnome.desktop.input-sources sources " + sources + "\n"
           "org.gnome.desktop.input-sources xkb-options " + options + "\n";
}

TEST(GnomeInputSourcesTest, TheSourceInUseIsTheFirstRecentOneThatIsStillASource) {
    struct Case {
        const char* name;
        std::string listing;
        std::optional<XkbLayoutNames> expected;
    };
    const std::string usDe = "[('xkb', 'us'), ('xkb', 'de+nodeadkeys')]";
    const std::vector<Case> cases = {
        {"no recent use: the first", gnomeListing(usDe, "@a(ss) []", "@as []"), layout("us")},
        {"the most recent", gnomeListing(usDe, "[('xkb', 'de+nodeadkeys'), ('xkb', 'us')]", "@as []"),
         layout("de", "nodeadkeys")},
        {"a recent one that was removed is passed over",
         gnomeListing(usDe, "[('xkb', 'fr'), ('xkb', 'de+nodeadkeys')]", "@as []"), layout("de", "nodeadkeys")},
        {"an input method stands on the first layout",
         gnomeListing("[('ibus', 'hangul'), ('xkb', 'kr'), ('xkb', 'us')]", "[('ibus', 'hangul')]", "@as []"),
         layout("kr")},
        {"options joined", gnomeListing("[('xkb', 'us')]", "@a(ss) []", "['caps:escape', 'lv3:ralt_switch']"),
         layout("us", "", "caps:escape,lv3:ralt_switch")},
        {"no sources: GNOME follows the system", gnomeListing("@a(ss) []", "@a(ss) []", "@as []"), std::nullopt},
        {"input methods only", gnomeListing("[('ibus', 'anthy')]", "@a(ss) []", "@as []"), std::nullopt},
        {"malformed sources", gnomeListing("[('xkb', 'us'", "@a(ss) []", "@as []"), std::nullopt},
        {"no listing", "", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(gnomeLayoutFromSettings(c.listing), c.expected) << c.name;
}

// GNOME's settings in a keyfile that the real gsettings reads (the keyfile
// backend under a temporary XDG_CONFIG_HOME), for the length of a test.
class GnomeSettingsStandIn {
public:
    explicit GnomeSettingsStandIn(const fs::path& configHome) {
        saveAndSet("GSETTINGS_BACKEND", "keyfile");
        saveAndSet("XDG_CONFIG_HOME", configHome.string());
        fs::create_directories(configHome / "glib-2.0" / "settings");
        file_ = configHome / "glib-2.0" / "settings" / "keyfile";
    }
    ~GnomeSettingsStandIn() {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    void write(const std::string& entries) { std::ofstream(file_) << "[org/gnome/desktop/input-sources]\n" << entries; }

private:
    void saveAndSet(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    fs::path file_;
};

TEST(GnomeInputSourcesTest, TheRealGsettingsReadsTheUsersChoice) {
    testing::TemporaryDirectory dir;
    GnomeSettingsStandIn gnome(dir.path());
    gnome.write("sources=[('xkb', 'us'), ('xkb', 'fr+azerty')]\n"
                "mru-sources=[('xkb', 'fr+azerty'), ('xkb', 'us')]\n"
                "xkb-options=['compose:ralt']\n");
    EXPECT_EQ(readGnomeLayout("gsettings"), layout("fr", "azerty", "compose:ralt"));
    gnome.write("");
    EXPECT_EQ(readGnomeLayout("gsettings"), std::nullopt);  // the schema's default: no sources
    EXPECT_EQ(readGnomeLayout((dir.path() / "no-such-gsettings").string()), std::nullopt);
    EXPECT_EQ(readGnomeLayout(""), std::nullopt);
}

TEST(ProgramOutputTest, TheOutputOfAProgramThatSucceedsInTime) {
    EXPECT_EQ(programOutput({"printf", "%s|%s", "a b", "$(x);`y`"}, 5s, 100), "a b|$(x);`y`");  // no shell
    EXPECT_EQ(programOutput({"false"}, 5s, 100), std::nullopt);
    EXPECT_EQ(programOutput({"no-such-program-here"}, 5s, 100), std::nullopt);
    EXPECT_EQ(programOutput({"printf", "%0200d", "0"}, 5s, 100), std::nullopt);  // more than the limit
    EXPECT_EQ(programOutput({}, 5s, 100), std::nullopt);
}

TEST(ProgramOutputTest, AProgramStillRunningAtTheDeadlineIsEndedAndGivesNothing) {
    EXPECT_EQ(programOutput({"sleep", "30"}, 50ms, 100), std::nullopt);
    // Closing its output does not buy it more time either.
    EXPECT_EQ(programOutput({"sh", "-c", "exec >&-; sleep 30"}, 50ms, 100), std::nullopt);
}

class KdeKeyboardSettingsTest : public ::testing::Test {
protected:
    std::string write(const std::string& text) {
        const fs::path path = dir.path() / "kxkbrc";
        std::ofstream(path) << text;
        return path.string();
    }
    testing::TemporaryDirectory dir;
};

TEST_F(KdeKeyboardSettingsTest, TheFirstConfiguredLayoutWithItsVariantModelAndOptions) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<XkbLayoutNames> expected;
    };
    const std::vector<Case> cases = {
        {"layouts in use",
         "[$Version]\nupdate_info=kxkb.upd:5.1\n\n[Layout]\nDisplayNames=,\nLayoutList=de,us\nModel=pc104\n"
         "Options=grp:alt_shift_toggle\nResetOldOptions=true\nUse=true\nVariantList=nodeadkeys,\n",
         layout("de", "nodeadkeys", "grp:alt_shift_toggle", "pc104")},
        {"options left to the system", "[Layout]\nLayoutList=fr\nOptions=caps:escape\nUse=true\n", layout("fr")},
        {"layouts left to the system", "[Layout]\nLayoutList=de\nUse=false\n", std::nullopt},
        {"no Use entry", "[Layout]\nLayoutList=de\n", std::nullopt},
        {"another group", "[Other]\nLayoutList=de\nUse=true\n", std::nullopt},
        {"no layouts", "[Layout]\nLayoutList=\nUse=true\n", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kdeLayoutFromSettings(c.text), c.expected) << c.name;
        EXPECT_EQ(readKdeLayout(write(c.text)), c.expected) << c.name;
    }
}

TEST_F(KdeKeyboardSettingsTest, AFileThatIsMissingTooLargeOrNoRegularFileGivesNothing) {
    EXPECT_EQ(readKdeLayout((dir.path() / "missing").string()), std::nullopt);
    EXPECT_EQ(readKdeLayout(write("[Layout]\nLayoutList=de\nUse=true\n" + std::string(70 * 1024, '#'))), std::nullopt);
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(readKdeLayout(fifo.string()), std::nullopt);  // returns at once: no writer is waited for
    EXPECT_EQ(readKdeLayout(dir.path().string()), std::nullopt);
}

TEST(DesktopFamilyTest, TheRunningDesktopIsNamedByXdgCurrentDesktop) {
    EXPECT_EQ(desktopFamilyOf("GNOME"), DesktopFamily::gnome);
    EXPECT_EQ(desktopFamilyOf("ubuntu:GNOME"), DesktopFamily::gnome);
    EXPECT_EQ(desktopFamilyOf("GNOME-Classic:GNOME"), DesktopFamily::gnome);
    EXPECT_EQ(desktopFamilyOf("KDE"), DesktopFamily::kde);
    EXPECT_EQ(desktopFamilyOf("XFCE"), DesktopFamily::other);
    EXPECT_EQ(desktopFamilyOf("NOTGNOME"), DesktopFamily::other);
    EXPECT_EQ(desktopFamilyOf(""), DesktopFamily::other);
}

// Every source as a stand-in: GNOME's keyfile, a kxkbrc, localed's answer,
// the environment's flag and /etc/default/keyboard.
class SessionLayoutTest : public ::testing::Test {
protected:
    SessionLayoutTest() : gnome(dir.path() / "config") {
        gnome.write("sources=[('xkb', 'us'), ('xkb', 'de')]\nmru-sources=[('xkb', 'de')]\n");
        std::ofstream(dir.path() / "kxkbrc") << "[Layout]\nLayoutList=fr\nUse=true\n";
        std::ofstream(dir.path() / "keyboard") << "XKBLAYOUT=it\n";
        sources.gsettingsProgram = "gsettings";
        sources.kdeSettingsPath = (dir.path() / "kxkbrc").string();
        sources.systemKeyboard = [this] { return localed; };
        sources.environmentNamesLayout = false;
        sources.keyboardDefaultsPath = (dir.path() / "keyboard").string();
    }

    testing::TemporaryDirectory dir;
    GnomeSettingsStandIn gnome;
    std::optional<XkbLayoutNames> localed = layout("es");
    KeyboardLayoutSources sources;
};

TEST_F(SessionLayoutTest, TheRunningDesktopsChoiceComesFirst) {
    sources.currentDesktop = "ubuntu:GNOME";
    EXPECT_EQ(sessionLayoutNames(sources), layout("de"));
    sources.currentDesktop = "KDE";
    EXPECT_EQ(sessionLayoutNames(sources), layout("fr"));
}

TEST_F(SessionLayoutTest, WithoutADesktopChoiceTheSystemsLayoutThenTheFallbacks) {
    sources.currentDesktop = "GNOME";
    gnome.write("");  // no input sources chosen
    EXPECT_EQ(sessionLayoutNames(sources), layout("es"));
    sources.currentDesktop = "XFCE";  // a desktop whose settings are not read
    EXPECT_EQ(sessionLayoutNames(sources), layout("es"));
    localed.reset();  // no localed
    EXPECT_EQ(sessionLayoutNames(sources), layout("it"));
    sources.environmentNamesLayout = true;
    EXPECT_EQ(sessionLayoutNames(sources), std::nullopt);  // xkbcommon reads XKB_DEFAULT_*
    sources.environmentNamesLayout = false;
    sources.keyboardDefaultsPath = (dir.path() / "missing").string();
    EXPECT_EQ(sessionLayoutNames(sources), std::nullopt);  // xkbcommon's default, us
}

TEST_F(SessionLayoutTest, NamesThatAreNoPlainXkbNamesAreSkipped) {
    sources.currentDesktop = "KDE";
    std::ofstream(dir.path() / "kxkbrc") << "[Layout]\nLayoutList=../../../tmp/evil\nUse=true\n";
    localed = layout("es", "", "", "pc105/../x");
    std::ofstream(dir.path() / "keyboard") << "XKBLAYOUT=\"us; rm\"\n";
    sources.keyboardDefaultsPath = (dir.path() / "keyboard").string();
    EXPECT_EQ(sessionLayoutNames(sources), std::nullopt);
    EXPECT_TRUE(hasPlainXkbNames(layout("br(abnt2)", "dvorak-alt-intl", "grp:alt_shift_toggle,caps:escape", "pc105")));
    EXPECT_FALSE(hasPlainXkbNames(layout("us.old")));
    EXPECT_FALSE(hasPlainXkbNames(layout("us", "", "", "a b")));
}

}  // namespace
}  // namespace orvanta
