// AppUpdater: the shared updater controller, made on first use.
#include "app/app_updater.h"

#include <utility>

#include "runtime/thread_checks.h"

namespace orvanta {

// Nothing is made here; the controller waits for the first shared() call.
AppUpdater::AppUpdater(UpdateFrameworkFactory makeFramework, UnlockFlowProbe probe, AppActivation& activation)
    : makeFramework_(std::move(makeFramework)), probe_(std::move(probe)), activation_(activation) {}

const std::shared_ptr<UpdaterController>& AppUpdater::shared() {
    ORVANTA_ASSERT_MAIN_THREAD();
    // Made only while controller_ is empty, so every later call returns the same controller, held
    // by this AppUpdater for its lifetime.
    if (!controller_) controller_ = UpdaterController::create(makeFramework_, probe_, activation_);
    return controller_;
}

}  // namespace orvanta
