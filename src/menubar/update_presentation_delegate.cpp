// UpdatePresentationDelegate: activation before the framework's windows.
#include "menubar/update_presentation_delegate.h"

#include <string>
#include <utility>

#include "core/app_log.h"
#include "runtime/executor.h"

namespace orvanta {

UpdatePresentationDelegate::UpdatePresentationDelegate(UnlockFlowProbe probe, AppActivation& activation)
    : probe_(std::move(probe)), activation_(activation) {}

void UpdatePresentationDelegate::prepareForAlert() {
    ORVANTA_ASSERT_MAIN_THREAD();
    // The probe is asked on each call, so the answer reflects the lock and scan state at this
    // moment.
    if (!probe_.isBusy()) activation_.activateIgnoringOtherApps();
}

void UpdatePresentationDelegate::prepareForUpdateOffer(const UpdateItem& item, const UpdateOfferState& state) {
    ORVANTA_ASSERT_MAIN_THREAD();
    if (!probe_.isBusy()) activation_.activateIgnoringOtherApps();
    // The log line is written whether or not activation happened, with both version strings joined
    // as the item gives them.
    AppLog::log("updater: update available " + item.displayVersion + " (" + item.version +
                ") userInitiated=" + (state.userInitiated ? "true" : "false"));
}

}  // namespace orvanta
