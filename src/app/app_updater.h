// The application's one UpdaterController, made the first time something
// asks for it: the launch sequence starts it, the panel's menu checks
// through it.
//
//   AppUpdater updater(makeFramework, probe, activation);
//   runLaunchSequence(*updater.shared());                  // made here
//   updater.shared()->controller().checkForUpdates();     // the same one
//
// User-interface thread only. The factory's framework, the probe's answers
// and `activation` must outlive the object.
#pragma once

#include <memory>

#include "menubar/unlock_flow_probe.h"
#include "menubar/updater_controller.h"
#include "platform/ui/app_activation.h"
#include "platform/update/update_framework.h"

namespace orvanta {

class AppUpdater {
public:
    AppUpdater(UpdateFrameworkFactory makeFramework, UnlockFlowProbe probe, AppActivation& activation);
    AppUpdater(const AppUpdater&) = delete;
    AppUpdater& operator=(const AppUpdater&) = delete;

    // The controller, made on the first call.
    const std::shared_ptr<UpdaterController>& shared();
    // Whether shared() has made it.
    bool isCreated() const { return controller_ != nullptr; }

private:
    UpdateFrameworkFactory makeFramework_;
    UnlockFlowProbe probe_;
    AppActivation& activation_;
    std::shared_ptr<UpdaterController> controller_;
};

}  // namespace orvanta
