// Orvanta's wiring around the update framework: the two delegates, the
// framework's controller made with them, and a mirror of whether a check can
// start now, for the "업데이트 확인…" menu item.
//
// The application makes one controller at launch and shares it: the launch
// sequence starts it, and the panel's menu reads canCheckForUpdates and sends
// the user's check straight to the framework's controller.
//
//   auto updater = UpdaterController::create(makeFeedUpdater, probe, activation);
//   updater->start();                       // log: "updater started: feed=<address> autoCheck=true"
//   Subscription s = updater->canCheckForUpdates().subscribe([&] { redrawMenu(); });
//   if (updater->canCheckForUpdates().get()) updater->controller().checkForUpdates();
//
// canCheckForUpdates starts false and follows the framework's flag one turn of
// the user-interface thread behind each change, whatever thread the framework
// changed it on. The framework is made not started; only `start` starts it.
// User-interface thread only.
#pragma once

#include <memory>
#include <optional>

#include "menubar/unlock_flow_probe.h"
#include "menubar/update_policy_delegate.h"
#include "menubar/update_presentation_delegate.h"
#include "platform/ui/app_activation.h"
#include "platform/update/update_framework.h"
#include "runtime/observable.h"
#include "runtime/subscription.h"

namespace orvanta {

class UpdaterController : public std::enable_shared_from_this<UpdaterController> {
public:
    // Makes the delegates (both reading the unlock flow through `probe`), the
    // framework's controller through `makeFramework`, and the observation of
    // its can-check flag, which also reads the flag once at once.
    // `activation` must outlive the controller.
    static std::shared_ptr<UpdaterController> create(const UpdateFrameworkFactory& makeFramework,
                                                     UnlockFlowProbe probe, AppActivation& activation);

    UpdaterController(const UpdaterController&) = delete;
    UpdaterController& operator=(const UpdaterController&) = delete;

    // Starts the framework, then logs "updater started: feed=" + the feed
    // address of the installed AppInfo ("-" when it names none) + " autoCheck="
    // + the framework's automatic-check setting ("true" or "false").
    void start();

    const Observable<bool>& canCheckForUpdates() const { return canCheckForUpdates_; }
    // The framework's controller, for the user's own check.
    UpdateFramework& controller() { return *controller_; }

private:
    UpdaterController(UnlockFlowProbe probe, AppActivation& activation);

    // Reads the framework's flag and hands it to the user-interface thread.
    static void mirrorCanCheck(std::weak_ptr<UpdaterController> weak, const UpdateFramework& framework);

    // Destroyed in reverse: the observation first, then the framework, then
    // the delegates it holds.
    UpdatePresentationDelegate presentation_;
    UpdatePolicyDelegate policy_;
    std::unique_ptr<UpdateFramework> controller_;
    Observable<bool> canCheckForUpdates_{false};
    std::optional<Subscription> observation_;
};

}  // namespace orvanta
