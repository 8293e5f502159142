// OrvantaApp: the lazily made state objects, the tray icon and its panel,
// and the windows opened by identifier.
#include "app/orvanta_app.h"

#include <QEvent>
#include <QObject>

#include <exception>
#include <utility>

#include "core/app_log.h"
#include "runtime/executor.h"
#include "runtime/thread_checks.h"
#include "ui/windows/about_view.h"
#include "ui/enrollment/coordinator_enrollment_host.h"
#include "platform/linux/input/linux_accessibility_trust.h"
#include "ui/enrollment/enrollment_view.h"
#include "ui/windows/keyboard_permission_view.h"
#include "ui/panel/menu_panel_view.h"
#include "ui/panel/menu_panel_window.h"
#include "ui/windows/password_setup_view.h"

namespace orvanta {

// The two state objects are only given their factories here. Each lambda captures `this` and reads
// `seams_` on the first coordinator() or session() call, so `seams_` must still hold valid
// references then.
OrvantaApp::OrvantaApp(AppSeams seams, AppActivation& activation, AppUpdater& updater, QImage menuBarIcon,
                       std::function<void()> quit)
    : seams_(seams),
      activation_(activation),
      updater_(updater),
      menuBarIcon_(std::move(menuBarIcon)),
      quit_(std::move(quit)),
      coordinator_([this] {
          // `seams_.keyboard` may be nullptr when the machine has no keyboard backend; it is
          // passed on as it is.
          return UnlockCoordinator::create(seams_.sessionEvents, seams_.capture, seams_.modelRuntime,
                                           seams_.accessibility, seams_.keyboard, seams_.faceAnalyzer);
      }),
      session_([this] { return SessionController::create(seams_.accessibility); }) {
    // Only the builders are registered here; no window or content exists until
    // activateAndOpenWindow opens one.
    declareWindows();
}

// Notes when the panel's window was last hidden, on the executor's clock.
class OrvantaApp::PanelCloseWatch final : public QObject {
public:
    // The watch filters the window's events, so it must be destroyed before that window; the
    // destructor keeps that order.
    explicit PanelCloseWatch(QWidget& window) { window.installEventFilter(this); }

    // False until a hide has been seen or after forget(); otherwise the hide's age is measured on
    // the same executor clock that stamped it.
    bool closedWithin(Duration interval) const {
        return closedAt_ && mainExecutor().now() - *closedAt_ < interval;
    }
    void forget() { closedAt_.reset(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Every hide is stamped, including togglePanel's own hide, which then clears the stamp.
        if (event->type() == QEvent::Hide) closedAt_ = mainExecutor().now();
        // The base result is returned, so the Hide event still reaches the window.
        return QObject::eventFilter(watched, event);
    }

private:
    std::optional<ContinuousInstant> closedAt_;
};

// The watch goes first, while the window it filters still exists; the panel window is a plain
// pointer made with new in makePanelWindow, so it is deleted here by hand.
OrvantaApp::~OrvantaApp() {
    panelCloseWatch_.reset();
    delete panelWindow_;
}

// The first call runs the factory given in the constructor; later calls return the same held
// pointer.
const std::shared_ptr<UnlockCoordinator>& OrvantaApp::coordinator() {
    ORVANTA_ASSERT_MAIN_THREAD();
    return coordinator_.get();
}

const std::shared_ptr<SessionController>& OrvantaApp::session() {
    ORVANTA_ASSERT_MAIN_THREAD();
    return session_.get();
}

void OrvantaApp::showMenuBarIcon() {
    ORVANTA_ASSERT_MAIN_THREAD();
    // Only the first call builds the icon and its opacity rule; later calls just show it again.
    if (!tray_) {
        tray_ = std::make_unique<TrayIcon>(menuBarIcon_, [this] { togglePanel(); });
        const std::shared_ptr<UnlockCoordinator>& unlock = coordinator();
        // Reading coordinator() here creates it. The rule starts from the coordinator's enabled
        // and scanning state and pushes each later value into the tray icon.
        opacity_.emplace(unlock->isEnabled(), unlock->isScanning(), [this](double value) { tray_->setOpacity(value); });
        // The icon is drawn at the rule's current value straight away rather than at TrayIcon's
        // default of 1.0.
        tray_->setOpacity(opacity_->value());
    }
    tray_->show();
}

void OrvantaApp::makePanelWindow() {
    // menuBarContent always returns a MenuPanelView, hence the cast; building it makes the
    // coordinator and the session if they do not exist yet.
    panelWindow_ = new MenuPanelWindow(static_cast<MenuPanelView*>(menuBarContent()));
    // The watch is attached as soon as the window exists, so the first hide is already recorded.
    panelCloseWatch_ = std::make_unique<PanelCloseWatch>(*panelWindow_);
}

void OrvantaApp::togglePanel() {
    ORVANTA_ASSERT_MAIN_THREAD();
    // The first click makes the window and falls through to pop it up.
    if (!panelWindow_) {
        makePanelWindow();
    } else if (panelWindow_->isVisible()) {
        panelWindow_->hide();
        panelCloseWatch_->forget();  // put away by this click, not by one outside
        return;
    } else if (panelCloseWatch_->closedWithin(clickClosesPanelWithin)) {
        // The click on the icon closed the panel (a click outside a popup
        // does) before the icon heard of it: it was meant to put the panel away.
        return;
    }
    // With no tray icon, or a host that gives no geometry, an empty rectangle is passed.
    panelWindow_->popUp(tray_ ? tray_->iconArea() : QRect());
    didBecomeActive();
}

void OrvantaApp::showPanel() {
    ORVANTA_ASSERT_MAIN_THREAD();
    if (!panelWindow_) makePanelWindow();
    // Unlike togglePanel, a shown panel is raised and focused rather than hidden, and the close
    // watch is not consulted.
    if (panelWindow_->isVisible()) {
        panelWindow_->raise();
        panelWindow_->activateWindow();
    } else {
        panelWindow_->popUp(tray_ ? tray_->iconArea() : QRect());
    }
    didBecomeActive();
}

void OrvantaApp::activateAndOpenWindow(const std::string& identifier) {
    ORVANTA_ASSERT_MAIN_THREAD();
    // Activation comes first, so the application is forward before the window is built and raised.
    activation_.activateIgnoringOtherApps();
    // open throws std::invalid_argument for an undeclared identifier, and a content builder may
    // throw too; either is logged, and didBecomeActive is skipped.
    try {
        windows_.open(identifier);
    } catch (const std::exception& error) {
        AppLog::log(std::string("window error: ") + error.what());
        return;
    }
    didBecomeActive();
}

// isCreated() is checked because session_.get() would build a session just to tell it.
void OrvantaApp::didBecomeActive() {
    // Only a session that exists has a permission to re-check; "about" makes none.
    if (session_.isCreated()) session_.get()->applicationDidBecomeActive();
}

QWidget* OrvantaApp::menuBarContent() {
    // The panel gets the application's own activation rather than one from `seams_`.
    MenuPanelSeams panelSeams{activation_,     seams_.alert, seams_.mail,     seams_.files,
                              seams_.settings, seams_.host,  seams_.calendar, seams_.accessibility};
    MenuPanelModel::Options options;
    options.updater = updater_.shared();
    options.quit = quit_;
    // The model gets both state objects (made here if they do not exist yet) and a callback that
    // sends its window requests back through activateAndOpenWindow.
    auto model = MenuPanelModel::create(
        coordinator(), session(), [this](const std::string& identifier) { activateAndOpenWindow(identifier); },
        panelSeams, std::move(options));
    return new MenuPanelView(std::move(model));
}

void OrvantaApp::declareWindows() {
    // The session is read when the window opens, so the first opening makes it if nothing has yet.
    windows_.declare(passwordWindow, {"비밀번호 저장", [this](std::function<void()> dismiss) -> QWidget* {
                                          return new PasswordSetupView(session(), std::move(dismiss));
                                      }});
    // Each opening wraps the coordinator in a new CoordinatorEnrollmentHost; closing the window
    // destroys the view along with it.
    windows_.declare(enrollWindow, {EnrollmentView::title, [this](std::function<void()> dismiss) -> QWidget* {
                                        return new EnrollmentView(
                                            std::make_shared<CoordinatorEnrollmentHost>(coordinator()), session(),
                                            seams_.haptics, std::move(dismiss));
                                    }});
    // The about view ignores `dismiss`, so only the window's own close button closes it.
    windows_.declare(aboutWindow, {"정보", [](std::function<void()>) -> QWidget* { return new AboutView; }});
    // This window uses neither state object, only the grant and revoke commands.
    windows_.declare(keyboardPermissionWindow,
                     {KeyboardPermissionView::title, [](std::function<void()> dismiss) -> QWidget* {
                          return new KeyboardPermissionView({LinuxAccessibilityTrust::grantCommands(),
                                                             LinuxAccessibilityTrust::revokeCommands()},
                                                            std::move(dismiss));
                      }});
}

}  // namespace orvanta
