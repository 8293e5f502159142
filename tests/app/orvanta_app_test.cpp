// The application object on fakes, virtual time and Qt's offscreen platform:
// who makes the coordinator and the session (and when), the icon's opacity
// as the coordinator's settings change, the panel dropping from the icon (and
// at a later start's request), and windows opened once each, after Orvanta
// is brought forward.
// Before any Qt header: Qt defines `emit` as a macro, and the fake camera has a method of that name.
#include "support/fakes/fake_capture_system.h"

#include "app/orvanta_app.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "offscreen_application.h"
#include "platform/core/host_info.h"
#include "platform/ui/desktop_handoff.h"
#include "platform/ui/modal_alert.h"
#include "support/fakes/fake_app_activation.h"
#include "support/fakes/fake_haptics.h"
#include "support/fakes/fake_model_runtime.h"
#include "support/fakes/fake_single_instance.h"
#include "support/fakes/fake_update_framework.h"
#include "support/test_environment.h"
#include "ui/about_view.h"
#include "ui/enrollment_view.h"
#include "ui/password_setup_view.h"
#include "ui/menu_panel_window.h"
#include "ui/menu_panel_view.h"

namespace orvanta {
namespace {

using testing::FakeAppActivation;
using testing::FakeUpdateFramework;

// The panel's hand-offs; nothing here is used by these tests but the panel needs them.
struct UnusedPanelSeams final : ModalAlert, MailComposer, FileReveal, SettingsPaneOpener, HostInfo {
    AlertResponse runModal(const std::string&, const std::string&, const std::string&) override {
        ADD_FAILURE() << "no alert was expected";
        return AlertResponse::secondButton;
    }
    bool compose(const std::vector<std::string>&, const std::string&, const std::filesystem::path&) override {
        return false;
    }
    void reveal(const std::filesystem::path&) override {}
    bool openLockScreenSettings() override { return false; }
    std::string hostName() const override { return "host"; }
};

// Records the windows that were open each time Orvanta was brought forward.
class OrderedActivation final : public AppActivation {
public:
    void activateIgnoringOtherApps() override { onActivate(); }
    std::function<void()> onActivate = [] {};
};

class OrvantaAppTest : public ::testing::Test {
protected:
    OrvantaAppTest() {
        testing::ensureOffscreenApplication();
        modelRuntime.outputs = {{"embedding", std::vector<float>(128, 0.5f)}};
    }

    AppSeams seams() {
        return {env.sessionEvents, capture, modelRuntime, env.accessibility, haptics,
                panel,             panel,   panel,        panel,             panel};
    }
    std::unique_ptr<OrvantaApp> makeApp() {
        return std::make_unique<OrvantaApp>(seams(), activation, updater,
                                            QImage(ORVANTA_RESOURCE_DIR "/MenuBarIcon.png"), [this] { ++quits; });
    }
    void settle() {
        env.runtime.background.runAll();
        env.runtime.ui.runUntilIdle();
        QCoreApplication::processEvents();
    }

    testing::TestEnvironment env;
    testing::FakeCaptureSystem capture;
    testing::FakeModelRuntime modelRuntime;
    testing::FakeHaptics haptics;
    UnusedPanelSeams panel;
    OrderedActivation activation;
    FakeUpdateFramework* framework = nullptr;
    AppUpdater updater{FakeUpdateFramework::factory(framework), UnlockFlowProbe{}, activation};
    int quits = 0;
};

TEST_F(OrvantaAppTest, TheIconMakesTheCoordinatorAndThePanelTheSession) {
    auto app = makeApp();
    EXPECT_FALSE(app->hasCoordinator());
    EXPECT_FALSE(app->hasSession());
    EXPECT_EQ(UnlockCoordinator::current(), nullptr);

    app->showMenuBarIcon();
    settle();
    EXPECT_TRUE(app->hasCoordinator());
    EXPECT_FALSE(app->hasSession()) << "the icon reads only the coordinator";
    EXPECT_EQ(UnlockCoordinator::current(), app->coordinator());

    app->togglePanel();
    settle();
    EXPECT_TRUE(app->hasSession());
    ASSERT_NE(app->panelWindow(), nullptr);
    EXPECT_TRUE(app->panelWindow()->isVisible());

    // The clicks below come at the same instant of the virtual clock: a panel
    // put away by a click on the icon opens at the next click, however soon.
    // Each state is checked again once Qt has handled what the show or hide
    // queued (focus, exposure, enter and leave), which must not change it.
    const auto coordinator = app->coordinator();
    const auto session = app->session();
    app->togglePanel();
    EXPECT_FALSE(app->panelWindow()->isVisible()) << "a second click puts the panel away";
    settle();
    EXPECT_FALSE(app->panelWindow()->isVisible()) << "the panel stays away";
    app->togglePanel();
    EXPECT_TRUE(app->panelWindow()->isVisible()) << "a third click drops the panel again";
    settle();
    EXPECT_TRUE(app->panelWindow()->isVisible()) << "the panel stays on screen";
    EXPECT_EQ(app->coordinator(), coordinator) << "the same objects for the whole run";
    EXPECT_EQ(app->session(), session);
}

TEST_F(OrvantaAppTest, AClickThatClosedThePanelDoesNotOpenItAgain) {
    auto app = makeApp();
    app->showMenuBarIcon();
    app->togglePanel();
    settle();
    MenuPanelWindow* window = app->panelWindow();
    ASSERT_TRUE(window->isVisible());

    // The press on the icon closes the popup; the icon's click follows.
    window->hide();
    env.runtime.ui.advance(std::chrono::milliseconds(100));
    app->togglePanel();
    EXPECT_FALSE(window->isVisible());

    // A later click opens it.
    env.runtime.ui.advance(OrvantaApp::clickClosesPanelWithin);
    app->togglePanel();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(OrvantaAppTest, ThePanelWindowKeepsItsContentsHeightWhenItsRowsChangeOnScreen) {
    // The login item registered at the first launch: the panel reads it as it
    // comes on screen and rebuilds its rows while its window is shown.
    env.loginItems.currentStatus = LoginItemStatus::enabled;
    auto app = makeApp();
    app->showMenuBarIcon();
    app->togglePanel();
    settle();
    settle();
    MenuPanelWindow* window = app->panelWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->panel().model().loginItemOn().get());
    const int contentHeight = window->panel().sizeHint().height();
    EXPECT_GT(contentHeight, 200);
    EXPECT_EQ(window->height(), contentHeight) << "the window shows the whole panel";
    EXPECT_EQ(window->panel().panelSize().height, contentHeight);
}

TEST_F(OrvantaAppTest, TheIconFollowsTheCoordinatorsSwitchAndScans) {
    auto app = makeApp();
    app->showMenuBarIcon();
    settle();
    ASSERT_NE(app->trayIcon(), nullptr);
    EXPECT_DOUBLE_EQ(app->trayIcon()->opacity(), 0.55) << "off and idle";

    app->coordinator()->setIsEnabled(true);
    EXPECT_DOUBLE_EQ(app->trayIcon()->opacity(), 1.0);
    app->coordinator()->setIsEnabled(false);
    EXPECT_DOUBLE_EQ(app->trayIcon()->opacity(), 0.55);

    app->coordinator()->startScan(false);  // a test scan with the feature off
    settle();
    ASSERT_TRUE(app->coordinator()->isScanning().get());
    EXPECT_DOUBLE_EQ(app->trayIcon()->opacity(), 1.0);
    app->coordinator()->cancelScan();
    settle();
    EXPECT_FALSE(app->coordinator()->isScanning().get());
    EXPECT_DOUBLE_EQ(app->trayIcon()->opacity(), 0.55);
}

TEST_F(OrvantaAppTest, ALaterStartsRequestShowsThePanelAndNeverPutsItAway) {
    auto app = makeApp();
    app->showMenuBarIcon();
    testing::FakeSingleInstance instance;
    instance.setShowPanelHandler([&] { app->showPanel(); });

    instance.requestPanel();
    settle();
    ASSERT_NE(app->panelWindow(), nullptr);
    EXPECT_TRUE(app->panelWindow()->isVisible()) << "the panel drops as a click on the icon would drop it";
    EXPECT_TRUE(app->hasSession());

    instance.requestPanel();
    settle();
    EXPECT_TRUE(app->panelWindow()->isVisible()) << "a second request keeps it open, where a click would close it";

    app->togglePanel();  // the user puts it away
    ASSERT_FALSE(app->panelWindow()->isVisible());
    instance.requestPanel();
    settle();
    EXPECT_TRUE(app->panelWindow()->isVisible());
}

TEST_F(OrvantaAppTest, AWindowOpensOnceAfterOrvantaIsBroughtForward) {
    auto app = makeApp();
    std::vector<bool> enrollOpenAtActivation;
    activation.onActivate = [&] { enrollOpenAtActivation.push_back(app->windows().openWindow("enroll") != nullptr); };

    app->activateAndOpenWindow("enroll");
    settle();
    QWidget* window = app->windows().openWindow("enroll");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QString("얼굴 등록"));
    auto* view = window->findChild<EnrollmentView*>();
    ASSERT_NE(view, nullptr);
    const auto controller = view->controller();
    EXPECT_TRUE(app->hasCoordinator());
    EXPECT_TRUE(app->hasSession());

    app->activateAndOpenWindow("enroll");
    settle();
    EXPECT_EQ(enrollOpenAtActivation, (std::vector<bool>{false, true})) << "activation comes first, each time";
    EXPECT_EQ(app->windows().openWindow("enroll"), window) << "brought forward, not made again";
    EXPECT_EQ(window->findChild<EnrollmentView*>()->controller(), controller) << "its enrollment state intact";

    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_EQ(app->windows().openWindow("enroll"), nullptr);
    EXPECT_NE(app->coordinator(), nullptr) << "closing a window ends neither state object";
}

TEST_F(OrvantaAppTest, EachWindowHasItsTitleAndContent) {
    struct Case {
        const char* identifier;
        const char* title;
        bool (*holdsContent)(QWidget& window);
        bool makesSession;
    };
    const Case cases[] = {
        {"password", "비밀번호 저장", [](QWidget& w) { return w.findChild<PasswordSetupView*>() != nullptr; }, true},
        {"enroll", "얼굴 등록", [](QWidget& w) { return w.findChild<EnrollmentView*>() != nullptr; }, true},
        {"about", "정보", [](QWidget& w) { return w.findChild<AboutView*>() != nullptr; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        auto app = makeApp();
        app->activateAndOpenWindow(c.identifier);
        settle();
        QWidget* window = app->windows().openWindow(c.identifier);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_TRUE(c.holdsContent(*window));
        EXPECT_EQ(app->hasSession(), c.makesSession);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }
}

TEST_F(OrvantaAppTest, AnUnknownWindowIsLoggedAndNothingOpens) {
    auto app = makeApp();
    app->activateAndOpenWindow("settings");
    EXPECT_EQ(app->windows().openWindow("settings"), nullptr);
    const auto lines = env.log.messages();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "window error: no window is declared as \"settings\"");
}

}  // namespace
}  // namespace orvanta
