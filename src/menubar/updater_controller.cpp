// UpdaterController: creation, start and the can-check mirror.
#include "menubar/updater_controller.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "core/app_log.h"
#include "platform/core/app_info.h"
#include "platform/core/platform_services.h"
#include "runtime/executor.h"

namespace orvanta {

// presentation_ is declared first, so it copies `probe` before policy_ moves from it.
UpdaterController::UpdaterController(UnlockFlowProbe probe, AppActivation& activation)
    : presentation_(probe, activation), policy_(std::move(probe)) {}

std::shared_ptr<UpdaterController> UpdaterController::create(const UpdateFrameworkFactory& makeFramework,
                                                             UnlockFlowProbe probe, AppActivation& activation) {
    ORVANTA_ASSERT_MAIN_THREAD();
    // The constructor is private, so std::make_shared cannot reach it; the controller is owned by
    // a shared_ptr before any weak_ptr is taken.
    std::shared_ptr<UpdaterController> self(new UpdaterController(std::move(probe), activation));
    // The factory gets references to the two delegates, which live inside this controller.
    self->controller_ = makeFramework(self->policy_, self->presentation_);
    if (!self->controller_) throw std::logic_error("the update framework factory made no framework");

    const UpdateFramework& framework = *self->controller_;
    std::weak_ptr<UpdaterController> weak = self;
    self->observation_.emplace(
        self->controller_->observeCanCheckForUpdates([weak, &framework] { mirrorCanCheck(weak, framework); }));
    // Even this first read goes through the post, so canCheckForUpdates stays false until the
    // user-interface thread runs the posted block.
    mirrorCanCheck(weak, framework);  // the initial value
    return self;
}

void UpdaterController::mirrorCanCheck(std::weak_ptr<UpdaterController> weak, const UpdateFramework& framework) {
    // The flag is read on whatever thread calls this; only the store is posted, and it is skipped
    // once the controller is gone.
    const bool value = framework.canCheckForUpdates();
    mainExecutor().post([weak = std::move(weak), value] {
        if (auto self = weak.lock()) self->canCheckForUpdates_.set(value);
    });
}

void UpdaterController::start() {
    ORVANTA_ASSERT_MAIN_THREAD();
    controller_->startUpdater();
    const auto feed = platformServices().appInfo().updateFeedAddress();
    const bool autoCheck = controller_->automaticallyChecksForUpdates();
    // An empty feed address is logged as "-" just like a missing one.
    AppLog::log("updater started: feed=" + (feed && !feed->empty() ? *feed : std::string("-")) +
                " autoCheck=" + (autoCheck ? "true" : "false"));
}

}  // namespace orvanta
