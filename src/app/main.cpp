// Orvanta's entry point: the tray application.
//
// In this order: SIGTERM and SIGINT made requests to quit; the process
// hardened before anything secret exists; Qt's application; the camera replay
// switch, checked; the data folder's one place for a running Orvanta, claimed
// (a second start hands over to the first and ends; with a camera replay it is
// refused), and a start asked to quit by then ends here; the main executor on
// its thread; every real backend, installed; the owner of the shared
// instances; the background pool; the application object, whose tray icon
// makes the unlock coordinator as it is first drawn; then, once the event loop
// runs, the launch sequence, and a few seconds later the look for a tray host.
// The application ends through the panel's quit item, or in the same way on
// SIGTERM or SIGINT (also one that came before the loop ran); the shared
// instances go before the services and the application object, the place is
// given up last.
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/app_services.h"
#include "app/app_updater.h"
#include "app/camera_replay.h"
#include "app/instance_handover.h"
#include "app/launch_sequence.h"
#include "app/orvanta_app.h"
#include "app/qt_app_activation.h"
#include "app/shared_instances.h"
#include "app/termination_signals.h"
#include "app/tray_host_watch.h"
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
#include "runtime/thread_rule_slips.h"
#include "ui/seams/desktop_handoffs.h"
#include "ui/windows/no_tray_window.h"
#include "ui/windows/presence_dialog_prompt.h"
#include "ui/seams/qt_locale_calendar.h"
#include "ui/seams/qt_modal_alert.h"
#include "unlock/lock_monitor.h"
#include "unlock/unlock_coordinator.h"

namespace {

using namespace orvanta;

// What the update policy reads of the unlock flow: the lock state from the
// session the coordinator's lock monitor is given.
UnlockFlowProbe unlockFlowProbe(SessionEvents& sessionEvents) {
    return {
        .sessionScreenIsLocked = [&sessionEvents] { return askSessionScreenIsLocked(sessionEvents); },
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

// The replay that stands in for the camera, with its size and rate, as the log shows it.
struct CameraReplay {
    ReplaySource source;
    CaptureFormat format;
};

void logCameraReplay(const CameraReplay& replay) {
    const double rate =
        replay.format.frameRateRanges.empty() ? 0 : replay.format.frameRateRanges.front().maxFrameRate;
    AppLog::log("camera replay: source=" + replay.source.path.string() + " size=" +
                std::to_string(replay.format.width) + "x" + std::to_string(replay.format.height) +
                " fps=" + std::to_string(static_cast<int>(rate + 0.5)));
}

int runApplication(QtExecutor& executor, SingleInstance* instance,
                   const std::optional<CameraReplay>& replay, const TerminationSignals& terminationSignals) {
    PresenceNotices notices;
    AppServices services(PresenceUi{.prompt = presenceDialogPrompt(), .message = notices.handler()},
                         replay ? std::optional(replay->source) : std::nullopt);
    services.install();
    // The indicator, the flash and the face store go before the services.
    const SharedInstances sharedInstances;
    const AppInfo& info = platformServices().appInfo();
    AppLog::log("app started version=" + info.shortVersion() + " build=" + info.buildVersion());
    if (replay) logCameraReplay(*replay);

    // Timers count on through a suspend only when the executor hears of the wake.
    Subscription didWake = services.sessionEvents().subscribe(SessionEvent::didWake, [&] { executor.rearmAfterWake(); });
    Subscription screensWoke =
        services.sessionEvents().subscribe(SessionEvent::screensWoke, [&] { executor.rearmAfterWake(); });

    // Made after the services and gone before them: its jobs use them.
    ThreadPoolRunner background(std::clamp(std::thread::hardware_concurrency() / 2, 2u, 4u));
    installBackgroundRunner(&background);
    const struct BackgroundUninstall {
        ~BackgroundUninstall() { installBackgroundRunner(nullptr); }
    } backgroundUninstall;

    QtAppActivation activation;
    AppUpdater updater(services.updateFrameworkFactory(), unlockFlowProbe(services.sessionEvents()), activation);
    QtModalAlert alert;
    XdgEmailComposer mail;
    FileManagerReveal files;
    DesktopSettingsPaneOpener settings;
    PosixHostInfo host;
    QtLocaleCalendar calendar;
    const auto icon = services.core().paths().resource("MenuBarIcon.png");
    OrvantaApp app({services.sessionEvents(), services.capture(), services.modelRuntime(), services.accessibility(),
                    services.keyboard(), services.faceAnalyzer(), services.haptics(), alert, mail, files, settings, host, calendar},
                   activation, updater, icon ? QImage(QString::fromStdString(icon->string())) : QImage(),
                   [] { QApplication::quit(); });

    app.showMenuBarIcon();
    notices.showOn(app.trayIcon());
    // A later start of Orvanta asks this one for its panel.
    if (instance) instance->setShowPanelHandler([&app] { app.showPanel(); });
    executor.post([&] { runLaunchSequence(*updater.shared()); });

    // Without a tray host the icon never shows: say so once, and offer the panel.
    QPointer<NoTrayWindow> noTrayWindow;
    TrayHostWatch trayHost([] { return QSystemTrayIcon::isSystemTrayAvailable(); },
                           [&] {
                               noTrayWindow = new NoTrayWindow([&app] { app.showPanel(); });
                               noTrayWindow->show();
                           });

    const int status = terminationSignals.runEventLoop();
    // What the background still has to do serves a running application only:
    // a warm-up stops after its current step, jobs not yet begun are dropped.
    background.shutDown();
    if (instance) instance->setShowPanelHandler(nullptr);
    delete noTrayWindow.data();
    notices.showOn(nullptr);

    ScopedAllowBlocking allow("the log's last lines are written before the process ends");
    AppLog::flush();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // From the first line on, SIGTERM and SIGINT ask the process to quit.
    const TerminationSignals terminationSignals;
    // Before anything secret is in memory: no core dumps, not dumpable.
    hardenProcess();

    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setDesktopFileName(QStringLiteral("org.orvanta.Orvanta"));
    // A tray application: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // A camera replay that cannot be read ends the start before anything runs.
    std::optional<CameraReplay> replay;
    try {
        if (auto source = cameraReplayFromEnvironment()) replay = CameraReplay{*source, checkCameraReplay(*source)};
    } catch (const CameraReplayError& error) {
        std::cerr << "orvanta: " << error.what() << std::endl;
        return 2;
    }

    // One Orvanta per data folder: a second start hands over to the first and ends.
    const std::unique_ptr<SingleInstance> instance = sessionSingleInstance();
    if (const auto status = claimOrHandOver(instance.get(), replay.has_value(), std::cerr)) return *status;
    // Asked to quit while starting: nothing has started yet.
    if (terminationSignals.requested()) return 0;

    // A request to end the process ends it as the panel's quit item does.
    const TerminationSignals::QuitOnRequest quitOnSignals(terminationSignals, [] { QApplication::quit(); });

    // A build for users logs a broken threading rule once per place and carries on.
    std::optional<ThreadRuleSlipLog> slips;
    if (!ORVANTA_THREAD_CHECKS_FATAL) slips.emplace([](const std::string& line) { AppLog::log(line); });

    QtExecutor executor;
    installMainExecutor(&executor);
    const int status = runApplication(executor, instance.get(), replay, terminationSignals);
    installMainExecutor(nullptr);
    return status;
}
