// Orvanta's entry point: the tray application.
//
// In this order: the process is hardened before anything secret exists; Qt's
// application and the main executor on its thread; every real backend,
// installed; the background pool; the application object, whose tray icon
// makes the unlock coordinator as it is first drawn; then, once the event
// loop runs, the launch sequence. The application ends only through the
// panel's quit item (or a signal from the system).
#include <QApplication>
#include <QImage>
#include <QString>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>

#include "app/app_services.h"
#include "app/app_updater.h"
#include "app/launch_sequence.h"
#include "app/orvanta_app.h"
#include "app/qt_app_activation.h"
#include "app/tray_icon.h"
#include "core/app_log.h"
#include "menubar/unlock_flow_probe.h"
#include "platform/core/app_info.h"
#include "platform/core/platform_services.h"
#include "platform/linux/core/posix_host_info.h"
#include "platform/linux/core/process_hardening.h"
#include "runtime/background_runner.h"
#include "runtime/executor.h"
#include "runtime/qt/qt_executor.h"
#include "runtime/scoped_blocking_call.h"
#include "ui/desktop_handoffs.h"
#include "ui/presence_dialog_prompt.h"
#include "ui/qt_locale_calendar.h"
#include "ui/qt_modal_alert.h"
#include "unlock/lock_monitor.h"
#include "unlock/unlock_coordinator.h"

namespace {

using namespace orvanta;

// What the update policy reads of the unlock flow.
UnlockFlowProbe unlockFlowProbe() {
    return {
        .sessionScreenIsLocked = [] { return LockMonitor::sessionScreenIsLocked(); },
        .coordinatorIsScanning =
            [] {
                auto coordinator = UnlockCoordinator::current();
                return coordinator && coordinator->isScanning().get();
            },
    };
}

// Where the presence check's own messages ("Place your finger on the
// reader") are shown: the tray icon's notifications, once there is an icon.
// They arrive on the check's background thread.
class PresenceNotices {
public:
    PresenceMessage handler() {
        return [target = std::weak_ptr<TrayIcon*>(target_)](const std::string& text, bool isError) {
            mainExecutor().post([target, text, isError] {
                if (auto tray = target.lock(); tray && *tray) (*tray)->showNotice(text, isError);
            });
        };
    }
    void showOn(TrayIcon* tray) { *target_ = tray; }

private:
    std::shared_ptr<TrayIcon*> target_ = std::make_shared<TrayIcon*>(nullptr);
};

int runApplication(QApplication& qt, QtExecutor& executor) {
    PresenceNotices notices;
    AppServices services(PresenceUi{.prompt = presenceDialogPrompt(), .message = notices.handler()});
    services.install();
    const AppInfo& info = platformServices().appInfo();
    AppLog::log("app started version=" + info.shortVersion() + " build=" + info.buildVersion());

    // Timers count on through a suspend only when the executor hears of the wake.
    Subscription didWake = services.sessionEvents().subscribe(SessionEvent::didWake, [&] { executor.rearmAfterWake(); });
    Subscription screensWoke =
        services.sessionEvents().subscribe(SessionEvent::screensWoke, [&] { executor.rearmAfterWake(); });

    // Made after the services and gone before them: its jobs use them.
    ThreadPoolRunner background(std::clamp(std::thread::hardware_concurrency() / 2, 2u, 4u));
    installBackgroundRunner(&background);

    QtAppActivation activation;
    AppUpdater updater(services.updateFrameworkFactory(), unlockFlowProbe(), activation);
    QtModalAlert alert;
    XdgEmailComposer mail;
    FileManagerReveal files;
    DesktopSettingsPaneOpener settings;
    PosixHostInfo host;
    QtLocaleCalendar calendar;
    const auto icon = services.core().paths().resource("MenuBarIcon.png");
    OrvantaApp app({services.sessionEvents(), services.capture(), services.modelRuntime(), services.accessibility(),
                    services.haptics(), alert, mail, files, settings, host, calendar},
                   activation, updater, icon ? QImage(QString::fromStdString(icon->string())) : QImage(),
                   [] { QApplication::quit(); });

    app.showMenuBarIcon();
    notices.showOn(app.trayIcon());
    executor.post([&] { runLaunchSequence(*updater.shared()); });
    const int status = qt.exec();
    notices.showOn(nullptr);

    ScopedAllowBlocking allow("the log's last lines are written before the process ends");
    AppLog::flush();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // First, before anything secret is in memory: no core dumps, not dumpable.
    hardenProcess();

    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setDesktopFileName(QStringLiteral("org.orvanta.Orvanta"));
    // A tray application: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    QtExecutor executor;
    installMainExecutor(&executor);
    const int status = runApplication(qt, executor);
    installMainExecutor(nullptr);
    return status;
}
