// The application object: the two long-lived state objects every screen
// shares, the tray icon with its panel, and the three windows.
//
// Neither state object is made before something reads it. The tray icon
// reads the coordinator for its opacity, so showing the icon makes the
// coordinator (with its lock monitor, camera manager, pipeline and indicator
// window); the panel's content and the password and enrollment windows read
// the session, so the first of them to be built makes it. Both live until the
// process ends. Windows open only through activateAndOpenWindow, which
// brings Orvanta forward first; each opens once ("password", "enroll",
// "about", and "keyboard", which shows how to grant the keyboard permission)
// and is brought forward when opened again. Opening the panel or a window
// counts as Orvanta coming to the front: the session, once made, re-checks
// the keyboard permission, which can be taken back while Orvanta runs.
//
//   OrvantaApp app(seams, activation, updater, [] { QApplication::quit(); });
//   app.showMenuBarIcon();                 // makes the coordinator
//   app.togglePanel();                     // what a click on the icon does; makes the session
//   app.activateAndOpenWindow("enroll");
//
// User-interface thread only, once a QApplication exists. The seams, the
// activation and the updater must outlive the object.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QImage>

#include "app/app_updater.h"
#include "app/lazy_state.h"
#include "app/menu_bar_icon_opacity.h"
#include "app/tray_icon.h"
#include "app/window_registry.h"
#include "menubar/menu_panel_model.h"
#include "platform/capture/capture_system.h"
#include "platform/core/locale_calendar.h"
#include "platform/input/accessibility_trust.h"
#include "platform/input/keyboard_event_poster.h"
#include "platform/model/model_runtime.h"
#include "platform/session/session_events.h"
#include "platform/ui/app_activation.h"
#include "platform/ui/haptics.h"
#include "platform/vision/face_analyzer.h"
#include "runtime/clock.h"
#include "security/session_controller.h"
#include "unlock/unlock_coordinator.h"

namespace orvanta {

class MenuPanelWindow;

// What the application's state objects and screens are made with.
struct AppSeams {
    SessionEvents& sessionEvents;
    CaptureSystem& capture;
    ModelRuntime& modelRuntime;
    AccessibilityTrust& accessibility;
    KeyboardEventPoster* keyboard;  // nullptr: no keyboard backend on this machine
    FaceAnalyzer& faceAnalyzer;
    Haptics& haptics;
    // The panel's alert, mail, file manager, settings, host name and time of
    // day; its activation is the application's.
    ModalAlert& alert;
    MailComposer& mail;
    FileReveal& files;
    SettingsPaneOpener& settings;
    HostInfo& host;
    LocaleCalendar& calendar;
};

class OrvantaApp {
public:
    // The windows' identifiers and titles.
    static constexpr const char* passwordWindow = "password";
    static constexpr const char* enrollWindow = "enroll";
    static constexpr const char* aboutWindow = "about";
    static constexpr const char* keyboardPermissionWindow = MenuPanelModel::keyboardPermissionWindow;

    // `menuBarIcon` is the template image "MenuBarIcon"; `quit` ends the application.
    OrvantaApp(AppSeams seams, AppActivation& activation, AppUpdater& updater, QImage menuBarIcon,
               std::function<void()> quit);
    ~OrvantaApp();
    OrvantaApp(const OrvantaApp&) = delete;
    OrvantaApp& operator=(const OrvantaApp&) = delete;

    // The state objects, made on first use.
    const std::shared_ptr<UnlockCoordinator>& coordinator();
    const std::shared_ptr<SessionController>& session();
    bool hasCoordinator() const { return coordinator_.isCreated(); }
    bool hasSession() const { return session_.isCreated(); }

    // Shows the tray icon, drawn at the opacity the coordinator decides.
    void showMenuBarIcon();
    TrayIcon* trayIcon() const { return tray_.get(); }

    // A click on the icon that comes this soon after the panel closed does
    // not open it again: the click itself closed it.
    static constexpr Duration clickClosesPanelWithin = std::chrono::milliseconds(300);

    // What clicking the icon does: the panel drops from it, or goes away when shown.
    void togglePanel();
    // Drops the panel, or brings it forward when it is shown: what a second
    // start of Orvanta and the no-tray window ask for.
    void showPanel();
    // The panel's window once it was first shown; nullptr before.
    MenuPanelWindow* panelWindow() const { return panelWindow_; }

    // Brings Orvanta forward, then opens the window `identifier` (or brings it forward).
    void activateAndOpenWindow(const std::string& identifier);
    WindowRegistry& windows() { return windows_; }

private:
    class PanelCloseWatch;

    void declareWindows();
    QWidget* menuBarContent();
    void makePanelWindow();
    // Orvanta came to the front: tells the session, when there is one.
    void didBecomeActive();

    AppSeams seams_;
    AppActivation& activation_;
    AppUpdater& updater_;
    QImage menuBarIcon_;
    std::function<void()> quit_;
    LazyState<UnlockCoordinator> coordinator_;
    LazyState<SessionController> session_;
    WindowRegistry windows_;
    std::unique_ptr<TrayIcon> tray_;
    std::optional<MenuBarIconOpacity> opacity_;
    MenuPanelWindow* panelWindow_ = nullptr;
    std::unique_ptr<PanelCloseWatch> panelCloseWatch_;
};

}  // namespace orvanta
