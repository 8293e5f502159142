// The no-tray window on the offscreen platform: its texts and the GNOME
// commands (selectable, whole), "패널 열기" as the default that closes the
// window and asks for the panel, "닫기" that only closes it, and a render
// (renders/no-tray-window.png) whose texts, card and buttons are drawn.
#include "ui/windows/no_tray_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "offscreen_application.h"
#include "support/test_environment.h"
#include "window_renders.h"

namespace orvanta {
namespace {

using testing::countPixels;
using testing::isInk;
using testing::renderedArea;

class NoTrayWindowTest : public ::testing::Test {
protected:
    // Every window needs the QApplication, and this body runs before each test body, so the
    // application exists when a test makes its window.
    NoTrayWindowTest() { testing::ensureOffscreenApplication(); }

    // Whether the window went: closed windows delete themselves.
    static bool gone(const QPointer<NoTrayWindow>& window) {
        // Closing posts a deferred delete, which is flushed here; without this the pointer would
        // stay set until the event loop ran.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }

    testing::TestEnvironment env;
    // Counts calls of the window's callback; a click on "패널 열기" should add exactly one.
    int panelRequests = 0;
};

TEST_F(NoTrayWindowTest, SaysWhatToInstallAndHowToGetIn) {
    // Made with new and never deleted by the test: closing deletes it.
    auto* window = new NoTrayWindow([this] { ++panelRequests; });
    window->show();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("오르반"));
    EXPECT_EQ(window->width(), NoTrayWindow::windowWidth);

    QStringList texts;
    // All label texts are joined, so the checks hold whichever label carries each sentence.
    for (const QLabel* label : window->findChildren<QLabel*>()) texts << label->text();
    const QString all = texts.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QString::fromUtf8("트레이 아이콘이 보이지 않아요")));
    EXPECT_TRUE(all.contains(QString::fromUtf8("AppIndicator 확장")));
    EXPECT_TRUE(all.contains(QString::fromUtf8("KDE Plasma")));

    auto* commands = window->findChild<QLabel*>("gnomeCommands");
    ASSERT_NE(commands, nullptr);
    EXPECT_EQ(commands->text(), QString("sudo apt install gnome-shell-extension-appindicator\n"
                                        "gnome-extensions enable ubuntu-appindicators@ubuntu.com"));
    EXPECT_TRUE(commands->textInteractionFlags() & Qt::TextSelectableByMouse) << "the commands can be copied";
    // A label narrower than its size hint would cut the longer command line.
    EXPECT_GE(commands->width(), commands->sizeHint().width()) << "no command is cut";

    EXPECT_EQ(window->openPanelButton().text(), QString::fromUtf8("패널 열기"));
    EXPECT_TRUE(window->openPanelButton().isDefault());
    EXPECT_EQ(window->closeButton().text(), QString::fromUtf8("닫기"));

    const QImage image = testing::renderWindow(*window);
    testing::writeRender(image, "no-tray-window");
    // At least 200 ink pixels inside the commands label's area of the render.
    EXPECT_GT(countPixels(image, isInk, renderedArea(*commands, *window)), 200) << "the commands are drawn";
    // Accepts the default button's blue fill but not white, gray or black pixels.
    const auto isButtonBlue = [](const QColor& c) { return c.blue() > 200 && c.red() < 60 && c.green() > 90; };
    const QRect openArea = renderedArea(window->openPanelButton(), *window);
    // More than half the open button's area must be blue, e.g. over 1500 pixels for a 100 × 30
    // button.
    EXPECT_GT(countPixels(image, isButtonBlue, openArea), openArea.width() * openArea.height() / 2);
    EXPECT_GT(countPixels(image, isInk), 3000) << "the texts are drawn";
    // Closing also deletes the window.
    window->close();
}

TEST_F(NoTrayWindowTest, OpenPanelClosesTheWindowAndAsksForThePanel) {
    // A guarded pointer, so that the window's self-deletion can be seen.
    QPointer<NoTrayWindow> window = new NoTrayWindow([this] { ++panelRequests; });
    window->show();
    QTest::mouseClick(&window->openPanelButton(), Qt::LeftButton);
    EXPECT_EQ(panelRequests, 1);
    EXPECT_TRUE(gone(window));
}

TEST_F(NoTrayWindowTest, CloseOnlyCloses) {
    QPointer<NoTrayWindow> window = new NoTrayWindow([this] { ++panelRequests; });
    window->show();
    QTest::mouseClick(&window->closeButton(), Qt::LeftButton);
    // The close button must not call the callback at all.
    EXPECT_EQ(panelRequests, 0);
    EXPECT_TRUE(gone(window));
}

}  // namespace
}  // namespace orvanta
