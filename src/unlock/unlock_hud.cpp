// The scan indicator's controller: phases, the automatic hide, the power
// activity and the hand-over of the panel to the lock-screen layer.
#include "unlock/unlock_hud.h"

#include <utility>

#include "core/app_log.h"
#include "platform/core/platform_services.h"
#include "platform/ui/lock_screen_layer.h"
#include "runtime/executor.h"
#include "runtime/process_shared.h"
#include "unlock/lock_monitor.h"

namespace orvanta {

// Pins the combined power-activity option bits, so a change to either PowerActivityOptions value
// stops the build instead of silently changing what the activity asks of the system.
static_assert(UnlockHUD::activityOptions == 0xFF00EFFFFFull);

std::shared_ptr<UnlockHUD> UnlockHUD::create(OverlayPanelFactory& panels, PowerActivity& power,
                                             ScreenLockQuery screenIsLocked) {
    return std::shared_ptr<UnlockHUD>(new UnlockHUD(panels, power, std::move(screenIsLocked)));
}

namespace {

ProcessShared<UnlockHUD>& sharedInstance() {
    static ProcessShared<UnlockHUD> instance("the scan indicator");
    return instance;
}

}  // namespace

UnlockHUD& UnlockHUD::shared() {
    ORVANTA_ASSERT_MAIN_THREAD();
    // The screen-lock query is kept as a lambda, so each present() asks the session afresh rather
    // than using a value fixed when the indicator was made.
    return *sharedInstance().get([] {
        return create(platformServices().overlayPanels(), platformServices().powerActivity(),
                      [] { return askSessionScreenIsLocked(platformServices().sessionEvents()); });
    });
}

void UnlockHUD::endShared() {
    ORVANTA_ASSERT_MAIN_THREAD();
    // Hiding the last instance before it is let go ends its power activity and orders its panel
    // out while the services they depend on are still there.
    if (const std::shared_ptr<UnlockHUD> last = sharedInstance().end()) last->hide();
}

void UnlockHUD::resetSharedForTesting() { sharedInstance().reset(); }

UnlockHUD::UnlockHUD(OverlayPanelFactory& panels, PowerActivity& power, ScreenLockQuery screenIsLocked)
    : panels_(panels), power_(power), screenIsLocked_(std::move(screenIsLocked)) {}

void UnlockHUD::showScanning() {
    ORVANTA_ASSERT_MAIN_THREAD();
    // A pending automatic hide from an earlier finish would otherwise take this new scan's panel
    // away; the cancelled handle stays in hideTask_ until finish or hide replaces it.
    if (hideTask_.get()) hideTask_.get()->cancel();
    scanningHint_.set(std::nullopt);
    // Repeated showScanning calls keep the one token already held, so hide() has exactly one
    // activity to end.
    if (!activity_.get()) activity_.set(power_.begin(activityOptions, activityReason));
    phase_.set(Phase::scanning);
    present();
}

void UnlockHUD::present() {
    prepareWindow();
    OverlayPanel& panel = *window_.get();
    if (const std::optional<ScreenRect> screen = panels_.mainScreenFrame()) {
        // Centres horizontally, e.g. a screen whose midX is 960 puts the 280-wide panel's origin
        // at x = 820, and topMargin 40 below the screen's y; with no main screen the panel keeps
        // its last position.
        panel.setFrameOrigin(screen->midX() - size.width / 2, screen->y + topMargin);
    }
    panel.orderFrontRegardless();
    // Handed to the layer at most once per showing, because hide() clears the flag; the
    // missing-layer log is never reset, so it appears once per process.
    if (screenIsLocked_() && !isDelegatedToLockScreen_.get()) {
        if (LockScreenLayer* layer = LockScreenLayer::shared()) {
            layer->addWindow(panel);
            isDelegatedToLockScreen_.set(true);
        } else if (!loggedLockScreenLayerState_.get()) {
            loggedLockScreenLayerState_.set(true);
            AppLog::log(layerUnavailableMessage);
        }
    }
}

void UnlockHUD::prepareWindow() {
    ORVANTA_ASSERT_MAIN_THREAD();
    if (window_.get()) return;
    const ScreenRect contentRect{0, 0, size.width, size.height};
    // The panel gets the controller itself as its HUDContent and reads phase, pulse and hint from
    // these observables.
    window_.set(std::shared_ptr<OverlayPanel>(panels_.makeHUDWindow(contentRect, *this)));
}

void UnlockHUD::finish(bool success) {
    ORVANTA_ASSERT_MAIN_THREAD();
    // A finish arriving after hide() or before any scan leaves the phase hidden and schedules
    // nothing.
    if (phase_.get() == Phase::hidden) return;
    phase_.set(success ? Phase::success : Phase::failure);
    if (hideTask_.get()) hideTask_.get()->cancel();
    // The task holds the controller only weakly, so a pending hide does not keep it alive;
    // create() is the only way to make one, so weak_from_this is always backed by a shared_ptr.
    hideTask_.set(spawn(hideAfter(weak_from_this(), success ? successHideDelay : failureHideDelay)));
}

void UnlockHUD::updateHint(std::string text) {
    ORVANTA_ASSERT_MAIN_THREAD();
    if (phase_.get() != Phase::scanning) return;
    scanningHint_.set(std::move(text));
}

void UnlockHUD::hide() {
    ORVANTA_ASSERT_MAIN_THREAD();
    if (hideTask_.get()) hideTask_.get()->cancel();
    hideTask_.set(std::nullopt);
    phase_.set(Phase::hidden);
    if (const std::optional<PowerActivityToken> token = activity_.get()) {
        power_.end(*token);
        activity_.set(std::nullopt);
    }
    if (const std::shared_ptr<OverlayPanel> panel = window_.get()) {
        if (isDelegatedToLockScreen_.get()) {
            if (LockScreenLayer* layer = LockScreenLayer::shared()) {
                layer->removeWindow(*panel);
                isDelegatedToLockScreen_.set(false);
            }
        }
        panel->orderOut();
    }
}

Task<void> UnlockHUD::hideAfter(std::weak_ptr<UnlockHUD> weakSelf, Duration delay) {
    try {
        // Cancellation can end the sleep with CancellationError or be seen afterwards through
        // isCancelled(); either way the task returns without hiding.
        co_await sleepFor(delay);
    } catch (const CancellationError&) {
        co_return;
    }
    if (isCancelled()) co_return;
    if (const std::shared_ptr<UnlockHUD> self = weakSelf.lock()) self->hide();
}

}  // namespace orvanta
