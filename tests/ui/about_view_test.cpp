// The About window on the offscreen platform: the version text, the notices
// read from a resource folder (and from the shipped one), the device code
// and its developer-mode note, the disclosure of a notice, and renders.
#include "ui/windows/about_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QCoreApplication>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "core/developer_mode.h"
#include "offscreen_application.h"
#include "platform/linux/core/xdg_app_paths.h"
#include "support/scoped_platform_services.h"
#include "support/temporary_directory.h"
#include "support/test_environment.h"
#include "window_renders.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using testing::countPixels;
using testing::isInk;
using testing::renderedArea;

struct VersionCase {
    const char* shortVersion;
    const char* build;
    const char* shown;
};

// The cases cover every mix of empty and present parts. A non-empty build is appended as "
// (build)" even when the short version is empty, so "" and "7" give " (7)" with its leading space,
// while an empty build adds nothing at all.
TEST(AboutVersionTest, TheBuildFollowsInParenthesesWhenThereIsOne) {
    const VersionCase cases[] = {
        {"1.2", "34", "1.2 (34)"},
        {"1.0", "", "1.0"},
        {"", "7", " (7)"},
        {"", "", ""},
    };
    for (const VersionCase& c : cases) {
        // The streamed inputs name the failing row, because a failure inside the loop otherwise
        // shows only the two compared texts.
        EXPECT_EQ(AboutView::versionString(c.shortVersion, c.build), c.shown) << c.shortVersion << " / " << c.build;
    }
}

// Members are built in declaration order and destroyed in reverse. The scoped services in `paths`
// therefore put the environment's own set back first, then `installed` and `folder` go, and `env`
// is torn down last.
class AboutViewTest : public ::testing::Test {
protected:
    AboutViewTest() {
        // The offscreen application must exist before any widget below is constructed.
        testing::ensureOffscreenApplication();
        // An installed program: its resources are the install folder's, here a temporary one.
        XdgAppPaths::Environment where;
        where.executable = "/usr/bin/orvanta";
        where.buildTree = "/nonexistent/build";
        where.sourceResources = "/nonexistent/resources";
        where.installResources = folder.path();
        // `installed` is an optional so that the XdgAppPaths can be built here, after `folder`
        // exists and the environment naming it is filled in.
        installed.emplace(where);
        // This is a copy of the environment's services with only the paths seam replaced, so
        // loadNotices resolves resources to `folder`. When the fixture ends, the previous set is
        // installed again.
        paths.emplace(env.services().setPaths(*installed));
        // The notices folder exists but is empty, so a test that writes nothing sees no notices.
        fs::create_directories(folder.path() / "notices");
    }

    // The file is written in binary mode, so every byte, including invalid UTF-8, lands as given.
    // The unnamed stream closes at the end of the statement, before the next load reads the file.
    void writeNotice(const std::string& id, const std::string& content) {
        std::ofstream(folder.path() / "notices" / (id + ".txt"), std::ios::binary) << content;
    }

    std::vector<std::string> ids() {
        std::vector<std::string> found;
        for (const AboutView::Notice& notice : AboutView::loadNotices()) found.push_back(notice.id);
        return found;
    }

    // The real file system is needed because the notices are written with std::ofstream and must
    // be read back from disk.
    testing::TestEnvironment env{{.realFileSystem = true}};  // first: it must outlive the rest
    testing::TemporaryDirectory folder;
    std::optional<XdgAppPaths> installed;
    std::optional<testing::ScopedPlatformServices> paths;
};

TEST_F(AboutViewTest, NoticesAreReadFromTheResourceFolderInTheirOrder) {
    // The files are written in the reverse of the expected order, and an id the loader does not
    // know is added. The result follows the loader's own order, drops the unknown file, and takes
    // each title from the loader while the text is the file's bytes.
    writeNotice("SFace-LICENSE", "Apache License\nVersion 2.0\n");
    writeNotice("nlohmann-json-LICENSE", "MIT License\n\nCopyright (c) 2013-2022 Niels Lohmann\n");
    writeNotice("unlisted-LICENSE", "not credited\n");

    const std::vector<AboutView::Notice> notices = AboutView::loadNotices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].id, "nlohmann-json-LICENSE");
    EXPECT_EQ(notices[0].title, "nlohmann-json — MIT License");
    EXPECT_EQ(notices[0].text, "MIT License\n\nCopyright (c) 2013-2022 Niels Lohmann\n");
    EXPECT_EQ(notices[1].id, "SFace-LICENSE");
    EXPECT_EQ(notices[1].title, "SFace (OpenCV Zoo) — Apache License 2.0");
    EXPECT_EQ(notices[1].text, "Apache License\nVersion 2.0\n");
}

// The nlohmann notice is rewritten three times, each write truncating the last. A stray invalid
// byte and a sequence cut short both exclude it, while valid multi-byte text is accepted. The
// check is therefore UTF-8 validity, not plain ASCII.
TEST_F(AboutViewTest, MissingAndNonUtf8NoticesAreLeftOut) {
    writeNotice("SFace-LICENSE", "Apache License\n");
    EXPECT_EQ(ids(), std::vector<std::string>{"SFace-LICENSE"});  // the other file is missing

    writeNotice("nlohmann-json-LICENSE", "MIT \xff\xfe License\n");
    EXPECT_EQ(ids(), std::vector<std::string>{"SFace-LICENSE"});
    writeNotice("nlohmann-json-LICENSE", "MIT License \xed\x95");  // cut off inside a character
    EXPECT_EQ(ids(), std::vector<std::string>{"SFace-LICENSE"});
    writeNotice("nlohmann-json-LICENSE", "MIT License, 한국어\n");
    // The extra parentheses keep the comma inside the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(ids(), (std::vector<std::string>{"nlohmann-json-LICENSE", "SFace-LICENSE"}));

    // A folder in place of a file is no notice either.
    fs::remove(folder.path() / "notices" / "SFace-LICENSE.txt");
    // A directory now has the notice's file name. It is skipped without an error, and only the
    // other notice remains.
    fs::create_directory(folder.path() / "notices" / "SFace-LICENSE.txt");
    EXPECT_EQ(ids(), std::vector<std::string>{"nlohmann-json-LICENSE"});
}

// The executable lies under `buildTree`, and the install folder does not exist. The paths
// therefore resolve to ORVANTA_RESOURCE_DIR, the resource folder the test build names.
TEST_F(AboutViewTest, TheShippedNoticesAreFoundFromTheBuildTree) {
    // A program inside the build tree reads the source tree's resources.
    XdgAppPaths::Environment where;
    where.executable = "/work/build/orvanta";
    where.buildTree = "/work/build";
    where.sourceResources = ORVANTA_RESOURCE_DIR;
    where.installResources = "/nonexistent/share/orvanta";
    XdgAppPaths fromBuildTree(where);
    // This scoped set is installed over the fixture's and removed at the end of this test, before
    // the fixture's own set is removed.
    testing::ScopedPlatformServices shipped(env.services().setPaths(fromBuildTree));

    const std::vector<AboutView::Notice> notices = AboutView::loadNotices();
    ASSERT_EQ(notices.size(), 2u);
    // The first shipped notice is matched by a phrase of its MIT text, the second by Apache and
    // SFace, so the real files load in the same order as the written ones.
    EXPECT_NE(notices[0].text.find("Permission is hereby granted, free of charge"), std::string::npos);
    EXPECT_NE(notices[1].text.find("Apache License"), std::string::npos);
    EXPECT_NE(notices[1].text.find("SFace"), std::string::npos);
}

TEST_F(AboutViewTest, TheHeaderShowsTheInstalledVersion) {
    // This is the formatting table with the header's label in front. With an empty version, the
    // label's space and the space of " (7)" make two.
    const VersionCase cases[] = {
        {"1.2", "34", "버전 1.2 (34)"},
        {"1.0", "", "버전 1.0"},
        {"", "7", "버전  (7)"},
    };
    for (const VersionCase& c : cases) {
        // The fake is changed before each view is built, and each case constructs a fresh view.
        env.appInfo.version = c.shortVersion;
        env.appInfo.build = c.build;
        AboutView view;
        EXPECT_EQ(view.versionLabel().text(), QString::fromUtf8(c.shown));
    }
}

TEST_F(AboutViewTest, TheDeviceCodeIsShownSelectableWithTheNoteOnlyOnAListedMachine) {
    env.deviceIdentity.identity = "a machine that is not listed";
    // DeveloperMode keeps its device code for the rest of the run. Without this reset after each
    // identity change, the view would show the code of an earlier identity.
    DeveloperMode::resetForTesting();
    {
        AboutView view;
        // The expected text uses whatever DeveloperMode computes for this identity, not a fixed
        // value.
        const std::string& code = DeveloperMode::deviceCode();
        EXPECT_EQ(view.deviceCodeLabel().text(), QString::fromUtf8("기기 코드 ") + QString::fromStdString(code));
        EXPECT_TRUE(view.deviceCodeLabel().textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        EXPECT_TRUE(view.developerModeLabel().text().isEmpty());
    }
    env.deviceIdentity.identity = "4f6c1a2b9d8e4c7f8a3b2e1d0c9f8e7a";  // a listed test rig
    DeveloperMode::resetForTesting();
    {
        AboutView view;
        // A fixed code for this identity pins down how the code is derived.
        EXPECT_EQ(view.deviceCodeLabel().text(), QString::fromUtf8("기기 코드 d912d2d0ca8f31df"));
        EXPECT_EQ(view.developerModeLabel().text(), QString::fromUtf8("개발자 모드 사용 가능"));
    }
}

TEST_F(AboutViewTest, WithoutNoticesTheHeadingStillShowsOverAnEmptyList) {
    AboutView view;
    // With no notices written, the area holds no toggle buttons.
    EXPECT_TRUE(view.noticeArea().widget()->findChildren<QToolButton*>().empty());
    bool headingShown = false;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        headingShown = headingShown || label->text() == QString::fromUtf8("제3자 구성 요소 고지");
    }
    EXPECT_TRUE(headingShown);
    // The area keeps its height of 160 with nothing in it, the same height it has with two closed
    // notices.
    EXPECT_EQ(view.noticeArea().height(), 160);
}

TEST_F(AboutViewTest, ANoticeOpensToItsTextAndRenders) {
    // The shipped notice files are copied into the temporary resource folder, so the window and
    // its renders show the real texts.
    std::ifstream mit(fs::path(ORVANTA_RESOURCE_DIR) / "notices" / "nlohmann-json-LICENSE.txt");
    writeNotice("nlohmann-json-LICENSE", std::string(std::istreambuf_iterator<char>(mit), {}));
    std::ifstream sface(fs::path(ORVANTA_RESOURCE_DIR) / "notices" / "SFace-LICENSE.txt");
    writeNotice("SFace-LICENSE", std::string(std::istreambuf_iterator<char>(sface), {}));
    // Fixed version values keep the header text, and therefore the renders, the same on every run.
    env.appInfo.version = "0.1.0";
    env.appInfo.build = "0.1.0";

    AboutView view;
    view.show();
    const QList<QToolButton*> groups = view.noticeArea().widget()->findChildren<QToolButton*>();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0]->text(), QString::fromUtf8("nlohmann-json — MIT License"));
    EXPECT_EQ(groups[1]->text(), QString::fromUtf8("SFace (OpenCV Zoo) — Apache License 2.0"));
    EXPECT_EQ(view.width(), 440);
    const int collapsedHeight = view.height();
    EXPECT_EQ(view.noticeArea().height(), 160);  // two closed notices need less

    const QImage collapsed = testing::renderWindow(view);
    testing::writeRender(collapsed, "about-collapsed");
    // The symbol is drawn left of the name, inside the 20 inset.
    EXPECT_GT(countPixels(collapsed, isInk, QRect(20 * 2, 20 * 2, 40 * 2, 40 * 2)), 100);
    EXPECT_EQ(countPixels(collapsed, isInk, QRect(0, 0, collapsed.width(), 18 * 2)), 0);

    // Each text is hidden until its group opens.
    const QList<QLabel*> texts = view.noticeArea().widget()->findChildren<QLabel*>();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0]->isHidden());
    QTest::mouseClick(groups[0], Qt::LeftButton);
    QCoreApplication::sendPostedEvents();  // the layout requests a running event loop would handle
    EXPECT_FALSE(texts[0]->isHidden());
    EXPECT_TRUE(texts[1]->isHidden());
    EXPECT_TRUE(texts[0]->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    // Opening a notice grows the area from 160 to its maximum of 260, an increase of 100.
    EXPECT_EQ(view.noticeArea().height(), 260);  // grown to its most
    // The text is longer than the area: it scrolls rather than being cut short.
    EXPECT_GT(view.noticeArea().widget()->height(), view.noticeArea().viewport()->height());
    EXPECT_GT(view.noticeArea().verticalScrollBar()->maximum(), 0);
    // The window grows by exactly the area's 100, so nothing else in the layout changed size.
    EXPECT_EQ(view.height(), collapsedHeight + 100);

    const QImage expanded = testing::renderWindow(view);
    testing::writeRender(expanded, "about-expanded");
    // The notice area is measured in the same window coordinates in both renders, so the open text
    // adds ink there.
    EXPECT_GT(countPixels(expanded, isInk, renderedArea(view.noticeArea(), view)),
              countPixels(collapsed, isInk, renderedArea(view.noticeArea(), view)));

    // A second click on the same button closes the group again.
    QTest::mouseClick(groups[0], Qt::LeftButton);
    EXPECT_TRUE(texts[0]->isHidden());
}

}  // namespace
}  // namespace orvanta
