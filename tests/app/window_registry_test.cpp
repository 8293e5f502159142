// Single-instance windows on Qt's offscreen platform: built on the first
// opening, brought forward with their content intact on the next, built anew
// after closing; dismissed by their content; sized by their content.
#include "app/window_registry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>

#include <functional>
#include <stdexcept>

#include "app/qt_app_activation.h"
#include "offscreen_application.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

// Each test gets a fresh registry, and holds a build counter and the dismiss function from the
// latest build.
class WindowRegistryTest : public ::testing::Test {
protected:
    // Every widget below needs the shared offscreen QApplication to exist first.
    void SetUp() override { testing::ensureOffscreenApplication(); }

    // Declares "enroll": a line edit whose text stands for the window's state.
    void declareEnroll() {
        // The builder counts its runs and keeps the dismiss function it is handed, so a test can
        // call it as the content would. The fixed 280×120 size is what the size test expects the
        // window to take.
        windows.declare("enroll", {"얼굴 등록", [this](std::function<void()> dismiss) {
                                       ++builds;
                                       this->dismiss = std::move(dismiss);
                                       auto* field = new QLineEdit;
                                       field->setFixedSize(280, 120);
                                       return field;
                                   }});
    }
    // Closed windows are deleted through posted DeferredDelete events. Sending those events now
    // makes the deletion visible to a QPointer without running an event loop.
    static void deleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    testing::TestEnvironment env;
    WindowRegistry windows;
    int builds = 0;
    std::function<void()> dismiss;
};

TEST_F(WindowRegistryTest, OpeningAnOpenWindowBringsItForwardWithItsStateIntact) {
    declareEnroll();
    QWidget* first = windows.open("enroll");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QString("얼굴 등록"));
    auto* field = first->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setText("두 번째 바퀴");

    // Minimizing first lets the second open show that it restores the window as well as returning
    // it.
    first->showMinimized();
    QWidget* second = windows.open("enroll");
    EXPECT_EQ(second, first);
    EXPECT_EQ(builds, 1) << "the content is not built twice";
    EXPECT_FALSE(second->isMinimized()) << "a minimized window is restored";
    EXPECT_EQ(second->findChild<QLineEdit*>()->text(), QString("두 번째 바퀴"));
    // openWindow only looks the window up and builds nothing, so it reports the same window.
    EXPECT_EQ(windows.openWindow("enroll"), first);
}

TEST_F(WindowRegistryTest, AClosedWindowIsGoneAndTheNextOpeningBuildsItAnew) {
    declareEnroll();
    // A QPointer turns null when its widget is deleted; that is how the test sees the window go.
    QPointer<QWidget> first = windows.open("enroll");
    first->findChild<QLineEdit*>()->setText("old");

    first->close();
    deleteClosedWindows();
    EXPECT_TRUE(first.isNull()) << "closing destroys the window and its content";
    EXPECT_EQ(windows.openWindow("enroll"), nullptr);

    QWidget* second = windows.open("enroll");
    EXPECT_EQ(builds, 2);
    // Empty text shows that the content is a new build, not the old field kept alive.
    EXPECT_TRUE(second->findChild<QLineEdit*>()->text().isEmpty());
}

TEST_F(WindowRegistryTest, TheContentsDismissClosesItsWindow) {
    declareEnroll();
    QPointer<QWidget> window = windows.open("enroll");
    // The builder ran during open, so dismiss has already been captured.
    ASSERT_TRUE(dismiss);
    dismiss();
    deleteClosedWindows();
    EXPECT_TRUE(window.isNull());
    dismiss();  // a second dismiss of a closed window does nothing
}

TEST_F(WindowRegistryTest, TheWindowFollowsItsContentsSize) {
    declareEnroll();
    QWidget* window = windows.open("enroll");
    // Processing events lets the window take its content's size before the size is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(280, 120));
    EXPECT_EQ(window->minimumSize(), QSize(280, 120));
    EXPECT_EQ(window->maximumSize(), QSize(280, 120)) << "a fixed-size content makes the window fixed";
}

TEST_F(WindowRegistryTest, EachIdentifierIsItsOwnWindowAndUnknownOnesAreRefused) {
    declareEnroll();
    // A second identifier whose builder ignores its dismiss function.
    windows.declare("about", {"정보", [](std::function<void()>) { return new QWidget; }});
    QWidget* enroll = windows.open("enroll");
    QWidget* about = windows.open("about");
    EXPECT_NE(enroll, about);
    EXPECT_EQ(about->windowTitle(), QString("정보"));
    // An undeclared identifier throws on open, but openWindow only answers null.
    EXPECT_THROW(windows.open("settings"), std::invalid_argument);
    EXPECT_EQ(windows.openWindow("settings"), nullptr);
}

TEST_F(WindowRegistryTest, ActivationRaisesTheWindowUsedLast) {
    declareEnroll();
    QWidget* window = windows.open("enroll");
    QtAppActivation activation;
    // processEvents lets the activation reach the window before activeWindow is read.
    activation.activateIgnoringOtherApps();
    QCoreApplication::processEvents();
    EXPECT_EQ(activation.activations(), 1);
    EXPECT_EQ(QApplication::activeWindow(), window);
}

}  // namespace
}  // namespace orvanta
