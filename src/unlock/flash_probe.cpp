// The flash probe's controller: the white panel, its 0.15 s switch-off and
// its hand-over to the lock-screen layer.
#include "unlock/flash_probe.h"

#include <utility>

#include "platform/core/platform_services.h"
#include "platform/ui/lock_screen_layer.h"
#include "runtime/executor.h"
#include "runtime/process_shared.h"
#include "unlock/lock_monitor.h"

namespace orvanta {

std::shared_ptr<FlashProbe> FlashProbe::create(OverlayPanelFactory& panels, ScreenLockQuery screenIsLocked) {
    // The constructor is private, so the shared_ptr is built from new; fire() needs the probe
    // owned by a shared_ptr for weak_from_this.
    return std::shared_ptr<FlashProbe>(new FlashProbe(panels, std::move(screenIsLocked)));
}

namespace {

ProcessShared<FlashProbe>& sharedInstance() {
    static ProcessShared<FlashProbe> instance("the flash probe");
    return instance;
}

}  // namespace

FlashProbe& FlashProbe::shared() {
    ORVANTA_ASSERT_MAIN_THREAD();
    // The factory lambda runs only on the first call, binding the probe to the installed platform
    // services.
    return *sharedInstance().get([] {
        return create(platformServices().overlayPanels(),
                      [] { return askSessionScreenIsLocked(platformServices().sessionEvents()); });
    });
}

void FlashProbe::endShared() {
    ORVANTA_ASSERT_MAIN_THREAD();
    // The last probe is switched off before it goes, so no panel stays on screen or in the
    // lock-screen layer.
    if (const std::shared_ptr<FlashProbe> last = sharedInstance().end()) last->off();
}

void FlashProbe::resetSharedForTesting() { sharedInstance().reset(); }

FlashProbe::FlashProbe(OverlayPanelFactory& panels, ScreenLockQuery screenIsLocked)
    : panels_(panels), screenIsLocked_(std::move(screenIsLocked)) {}

OverlayPanel& FlashProbe::makeWindow() {
    if (!window_) {
        // Without a main screen, the panel gets frameWithoutScreen.
        const ScreenRect rect = panels_.mainScreenFrame().value_or(frameWithoutScreen);
        window_ = panels_.makeFlashWindow(rect);
    }
    return *window_;
}

ContinuousInstant FlashProbe::fire() {
    ORVANTA_ASSERT_MAIN_THREAD();
    // Cancelling the earlier switch-off keeps it from cutting the new flash short; a new one is
    // spawned below.
    if (offTask_) offTask_->cancel();
    OverlayPanel& panel = makeWindow();
    // The frame is set again on each fire, since the panel is made only once and the screen may
    // have changed since.
    if (const std::optional<ScreenRect> screen = panels_.mainScreenFrame()) panel.setFrame(*screen);
    panel.orderFrontRegardless();
    // isDelegated_ keeps the panel from being added twice; with no layer it stays false, so each
    // later fire over a locked screen tries again.
    if (screenIsLocked_() && !isDelegated_) {
        if (LockScreenLayer* layer = LockScreenLayer::shared()) {
            layer->addWindow(panel);
            isDelegated_ = true;
        }
    }
    const ContinuousInstant now = mainExecutor().now();
    firedAt_ = now;
    // The task holds the probe weakly, so a pending switch-off does not keep it alive.
    offTask_ = spawn(offAfter(weak_from_this(), flashDuration));
    return now;
}

void FlashProbe::off() {
    ORVANTA_ASSERT_MAIN_THREAD();
    if (offTask_) offTask_->cancel();
    offTask_.reset();
    // The pending task is cancelled even when no panel has been made yet.
    if (!window_) return;
    if (isDelegated_) {
        if (LockScreenLayer* layer = LockScreenLayer::shared()) {
            layer->removeWindow(*window_);
            isDelegated_ = false;
        }
    }
    window_->orderOut();
}

void FlashProbe::setFiredAt(std::optional<ContinuousInstant> instant) {
    ORVANTA_ASSERT_MAIN_THREAD();
    firedAt_ = instant;
}

Task<void> FlashProbe::offAfter(std::weak_ptr<FlashProbe> weakSelf, Duration delay) {
    try {
        co_await sleepFor(delay);
    } catch (const CancellationError&) {
        co_return;
    }
    // Cancellation can arrive after the sleep has ended without throwing, so it is checked again
    // before switching off.
    if (isCancelled()) co_return;
    if (const std::shared_ptr<FlashProbe> self = weakSelf.lock()) self->off();
}

}  // namespace orvanta
