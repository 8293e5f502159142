// The application object on fakes, virtual time and Qt's offscreen platform:
// who makes the coordinator and the session (and when), the icon's opacity
// as the coordinator's settings change, the panel dropping from the icon (and
// at a later start's request), windows opened once each, after Orvanta is
// brought forward, the session re-checking the keyboard permission whenever
// the panel or a window opens, and the panel telling the time of day in the
// user's locale.
// Before any Qt header: Qt defines `emit` as a macro, and the fake camera has a method of that name.
#include "support/fakes/fake_capture_system.h"

#include "app/orvanta_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QLabel>
#include <QLocale>

#include "core/app_settings.h"
#include "offscreen_application.h"
#include "platform/linux/input/linux_accessibility_trust.h"
#include "platform/core/host_info.h"
#include "platform/ui/desktop_handoff.h"
#include "platform/ui/modal_alert.h"
#include "support/fakes/fake_app_activation.h"
#include "support/fakes/fake_haptics.h"
#include "support/fakes/fake_model_runtime.h"
#include "support/fakes/fake_single_instance.h"
#include "support/fakes/fake_update_framework.h"
#include "support/test_environment.h"
#include "ui/windows/about_view.h"
#include "ui/enrollment/enrollment_view.h"
#include "ui/windows/keyboard_permission_view.h"
#include "ui/windows/password_setup_view.h"
#include "ui/panel/menu_panel_window.h"
#include "ui/panel/menu_panel_view.h"
#include "ui/seams/qt_locale_calendar.h"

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
    void compose(const std::vector<std::string>&, const std::string&, const std::filesystem::path&,
                 std::function<void()>) override {}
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

// The user's locale is Korean and the local time zone Seoul's, while it lives.
class KoreanLocaleInSeoul {
public:
    KoreanLocaleInSeoul() {
        if (const char* zone = std::getenv("TZ")) zone_ = zone;
        setenv("TZ", "KST-9", 1);
        tzset();
        QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    }
    ~KoreanLocaleInSeoul() {
        QLocale::setDefault(locale_);
        if (zone_) {
            setenv("TZ", zone_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> zone_;
    QLocale locale_;
};

class OrvantaAppTest : public ::testing::Test {
protected:
    OrvantaAppTest() {
        testing::ensureOffscreenApplication();
        modelRuntime.outputs = {{"embedding", std::vector<float>(128, 0.5f)}};
    }

    // The application's own time of day: the locale's, as main gives it.
    AppSeams seams() {
        return {env.sessionEvents, capture, modelRuntime, env.accessibility, &env.keyboard, env.faceAnalyzer,
                haptics,           panel,   panel,        panel,             panel,         panel,
                calendar};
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
    QtLocaleCalendar calendar;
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
        {"keyboard", "키보드 입력 권한", [](QWidget& w) { return w.findChild<KeyboardPermissionView*>() != nullptr; },
         false},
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

// The keyboard-permission window shows the commands the keyboard backend
// itself prints, not a copy of its own.
TEST_F(OrvantaAppTest, TheKeyboardPermissionWindowShowsTheBackendsCommands) {
    auto app = makeApp();
    app->activateAndOpenWindow(OrvantaApp::keyboardPermissionWindow);
    settle();
    QWidget* window = app->windows().openWindow("keyboard");
    ASSERT_NE(window, nullptr);
    auto* view = window->findChild<KeyboardPermissionView*>();
    ASSERT_NE(view, nullptr);
    const auto joined = [](const std::vector<std::string>& commands) {
        QStringList lines;
        for (const std::string& command : commands) lines << QString::fromStdString(command);
        return lines.join('\n');
    };
    EXPECT_EQ(view->grantCommandsLabel().text(), joined(LinuxAccessibilityTrust::grantCommands()));
    EXPECT_EQ(view->revokeCommandsLabel().text(), joined(LinuxAccessibilityTrust::revokeCommands()));
    view->closeButton().click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app->windows().openWindow("keyboard"), nullptr);
}

// A permission taken back while Orvanta runs is seen as soon as the panel or
// a window opens: the session re-checks it, and polls again while it is missing.
TEST_F(OrvantaAppTest, OpeningThePanelOrAWindowReChecksTheKeyboardPermission) {
    struct Opening {
        const char* name;
        std::function<void(OrvantaApp&)> open;
    };
    const Opening openings[] = {
        {"the panel", [](OrvantaApp& app) { app.togglePanel(); }},
        {"the panel at a later start's request", [](OrvantaApp& app) { app.showPanel(); }},
        {"the password window", [](OrvantaApp& app) { app.activateAndOpenWindow("password"); }},
        {"the about window", [](OrvantaApp& app) { app.activateAndOpenWindow("about"); }},
    };
    for (const Opening& opening : openings) {
        SCOPED_TRACE(opening.name);
        env.accessibility.setTrusted(true);
        auto app = makeApp();
        app->showMenuBarIcon();
        const auto session = app->session();
        settle();
        ASSERT_TRUE(session->isAccessibilityTrusted().get());
        ASSERT_FALSE(session->accessibilityPollTask().get()) << "nothing polls a granted permission";

        env.accessibility.setTrusted(false);  // the udev rule was deleted
        settle();
        EXPECT_TRUE(session->isAccessibilityTrusted().get()) << "unseen until Orvanta comes to the front";
        opening.open(*app);
        settle();
        EXPECT_FALSE(session->isAccessibilityTrusted().get());
        EXPECT_TRUE(session->accessibilityPollTask().get());
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == "password" || window->objectName() == "about") window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Opening "about" makes no session, so it has none to tell.
TEST_F(OrvantaAppTest, OpeningAWindowBeforeThereIsASessionMakesNone) {
    auto app = makeApp();
    app->activateAndOpenWindow("about");
    settle();
    EXPECT_FALSE(app->hasSession());
}

// The panel the application builds tells the attempt's time of day in the
// user's locale (here Korean, in Seoul's time zone).
TEST_F(OrvantaAppTest, ThePanelTellsTheAttemptsTimeOfDayInTheUsersLocale) {
    KoreanLocaleInSeoul korean;

    env.defaults.put(AppSettings::scanWindowSecondsKey, std::int64_t{3});
    env.runtime.ui.setWallNow(Date::fromUnixSeconds(1735797838));  // 2025-01-02 15:03:58 in Seoul
    auto app = makeApp();
    app->showMenuBarIcon();
    app->togglePanel();
    settle();
    const MenuPanelModel& panel = app->panelWindow()->panel().model();
    EXPECT_EQ(panel.lastAttemptTimeText(), "") << "no attempt yet";

    app->coordinator()->startScan(false);  // a test scan that sees no face
    settle();
    env.runtime.ui.advance(std::chrono::milliseconds(3500));
    settle();
    ASSERT_TRUE(app->coordinator()->lastAttemptAt().get().has_value());
    EXPECT_EQ(panel.lastAttemptTimeText(), "오후 3:04");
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
