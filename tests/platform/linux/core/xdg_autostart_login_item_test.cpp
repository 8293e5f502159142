// XdgAutostartLoginItem in a temporary config folder: the entry written whole
// and atomically, its status read back from the file (also from files the
// user or the desktop changed), and removal, with the failures a real folder
// can produce.
#include "platform/linux/core/xdg_autostart_login_item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/file_modes.h"
#include "support/temporary_directory.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using testing::modeOf;
using testing::readText;
using testing::TemporaryDirectory;
using testing::writeText;

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void makeProgram(const fs::path& path, fs::perms mode = fs::perms(0755)) {
    fs::create_directories(path.parent_path());
    writeText(path, "#!/bin/sh\n");
    fs::permissions(path, mode);
}

class XdgAutostartLoginItemTest : public ::testing::Test {
protected:
    XdgAutostartLoginItemTest() { makeProgram(program); }

    TemporaryDirectory temp;
    fs::path autostart = temp.path() / "config" / "autostart";
    fs::path file = autostart / "org.orvanta.Orvanta.desktop";
    fs::path program = temp.path() / "My Apps" / "orvanta";
    XdgAutostartLoginItem item{autostart, "org.orvanta.Orvanta", program};
};

TEST_F(XdgAutostartLoginItemTest, RegisteringWritesTheWholeEntryInANewPrivateFolder) {
    EXPECT_EQ(item.file(), file);
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);

    item.registerItem();

    EXPECT_EQ(readText(file),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Orvanta\n"
              "Exec=\"" + program.string() + "\"\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(modeOf(autostart), 0700);
    EXPECT_EQ(namesIn(autostart), std::vector<std::string>{"org.orvanta.Orvanta.desktop"}) << "no temporary file";
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
}

TEST_F(XdgAutostartLoginItemTest, RegisteringReplacesAnEntryTheUserSwitchedOff) {
    fs::create_directories(autostart);
    writeText(file, "[Desktop Entry]\nType=Application\nExec=/old/orvanta\nHidden=true\n");
    writeText(autostart / "other.desktop", "[Desktop Entry]\nExec=other\n");
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);

    item.registerItem();

    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    EXPECT_EQ(readText(file).find("Hidden"), std::string::npos);
    EXPECT_EQ(readText(autostart / "other.desktop"), "[Desktop Entry]\nExec=other\n");
}

TEST_F(XdgAutostartLoginItemTest, ThePathOfTheProgramIsWrittenSoItReadsBack) {
    const fs::path odd = temp.path() / "odd $dir" / "with \"quotes\" and \\ and 100%" / "orvanta";
    makeProgram(odd);
    XdgAutostartLoginItem oddItem(autostart, "org.orvanta.Orvanta", odd);
    oddItem.registerItem();
    EXPECT_EQ(oddItem.status(), LoginItemStatus::enabled) << readText(file);
}

TEST_F(XdgAutostartLoginItemTest, TheStatusIsReadFromTheFileAsItIsNow) {
    struct Case {
        const char* name;
        std::string text;
        LoginItemStatus status;
    };
    makeProgram(temp.path() / "not-executable", fs::perms(0644));
    fs::create_directories(temp.path() / "a-folder");
    const std::string exec = "Exec=\"" + program.string() + "\"\n";
    const Case cases[] = {
        {"ours", "[Desktop Entry]\n" + exec, LoginItemStatus::enabled},
        {"enabled said twice", "[Desktop Entry]\n" + exec + "X-GNOME-Autostart-enabled=true\nHidden=false\n",
         LoginItemStatus::enabled},
        {"hidden", "[Desktop Entry]\n" + exec + "Hidden=true\n", LoginItemStatus::notRegistered},
        {"switched off in GNOME", "[Desktop Entry]\n" + exec + "X-GNOME-Autostart-enabled=false\n",
         LoginItemStatus::notRegistered},
        {"no Exec", "[Desktop Entry]\nType=Application\n", LoginItemStatus::notRegistered},
        {"Exec outside the group", "[Other]\n" + exec, LoginItemStatus::notRegistered},
        {"open quote", "[Desktop Entry]\nExec=\"/usr/bin/orvanta\n", LoginItemStatus::notRegistered},
        {"empty file", "", LoginItemStatus::notRegistered},
        {"program gone", "[Desktop Entry]\nExec=" + (temp.path() / "gone" / "orvanta").string() + "\n",
         LoginItemStatus::notFound},
        {"program not executable", "[Desktop Entry]\nExec=" + (temp.path() / "not-executable").string() + "\n",
         LoginItemStatus::notFound},
        {"program is a folder", "[Desktop Entry]\nExec=" + (temp.path() / "a-folder").string() + "\n",
         LoginItemStatus::notFound},
        {"program by name", "[Desktop Entry]\nExec=orvanta --tray\n", LoginItemStatus::enabled},
    };
    fs::create_directories(autostart);
    for (const Case& c : cases) {
        writeText(file, c.text);
        EXPECT_EQ(item.status(), c.status) << c.name;
    }
}

TEST_F(XdgAutostartLoginItemTest, UnregisteringRemovesTheEntryAndAMissingOneCountsAsRemoved) {
    item.unregisterItem();  // no folder yet
    EXPECT_FALSE(fs::exists(autostart));

    item.registerItem();
    writeText(autostart / "other.desktop", "[Desktop Entry]\nExec=other\n");
    item.unregisterItem();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(namesIn(autostart), std::vector<std::string>{"other.desktop"});

    EXPECT_NO_THROW(item.unregisterItem());
}

TEST_F(XdgAutostartLoginItemTest, FailuresSayWhatWentWrong) {
    // A folder where the entry's file should be: it can be neither replaced nor removed.
    fs::create_directories(file / "inside");
    try {
        item.registerItem();
        ADD_FAILURE() << "registered over a folder";
    } catch (const LoginItemError& error) {
        EXPECT_EQ(std::string(error.what()), "cannot replace " + file.string() + ": Is a directory");
    }
    try {
        item.unregisterItem();
        ADD_FAILURE() << "removed a folder";
    } catch (const LoginItemError& error) {
        EXPECT_EQ(std::string(error.what()), "cannot remove " + file.string() + ": Is a directory");
    }
    EXPECT_EQ(namesIn(autostart), std::vector<std::string>{"org.orvanta.Orvanta.desktop"}) << "no temporary file";
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
}

TEST_F(XdgAutostartLoginItemTest, AProgramPathNoEntryCanNameIsRefusedBeforeAnythingIsWritten) {
    XdgAutostartLoginItem oddItem(autostart, "org.orvanta.Orvanta", temp.path() / "line\nbreak");
    EXPECT_THROW(oddItem.registerItem(), LoginItemError);
    EXPECT_FALSE(fs::exists(autostart));
}

TEST(XdgAutostartLoginItemWithoutHomeTest, RegisteringFailsAndNothingElseDoes) {
    XdgAutostartLoginItem item(std::nullopt, "org.orvanta.Orvanta", "/usr/bin/orvanta");
    EXPECT_EQ(item.file(), std::nullopt);
    EXPECT_THROW(item.registerItem(), LoginItemError);
    EXPECT_NO_THROW(item.unregisterItem());
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
}

}  // namespace
}  // namespace orvanta
