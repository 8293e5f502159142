// Brings Orvanta to the front before the update framework shows a window,
// unless the unlock flow is busy, and logs every offered update.
//
// While the screen is locked or a scan runs, activating Orvanta would pull a
// window over whatever the user (or the lock screen) is doing, so the
// framework's window is left to show without it.
//
//   UpdatePresentationDelegate presentation(probe, activation);
//   presentation.prepareForUpdateOffer({"1.3", "1.3.0"}, {.userInitiated = true});
//   // log: "updater: update available 1.3 (1.3.0) userInitiated=true"
//
// User-interface thread only.
#pragma once

#include "menubar/unlock_flow_probe.h"
#include "platform/ui/app_activation.h"
#include "platform/update/update_framework.h"

namespace orvanta {

class UpdatePresentationDelegate final : public UpdateUserDriverDelegate {
public:
    // `activation` must outlive the delegate.
    UpdatePresentationDelegate(UnlockFlowProbe probe, AppActivation& activation);

    // Activates Orvanta unless the unlock flow is busy.
    void prepareForAlert() override;
    // Activates Orvanta unless the unlock flow is busy; logs the offer in every case.
    void prepareForUpdateOffer(const UpdateItem& item, const UpdateOfferState& state) override;

private:
    UnlockFlowProbe probe_;
    AppActivation& activation_;
};

}  // namespace orvanta
