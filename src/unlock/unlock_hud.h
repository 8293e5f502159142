// The scan indicator: the small pill at the top centre of the main screen that
// shows a scan looking for the face, then briefly whether it was recognized.
//
// UnlockHUD is the indicator's one controller. The scan drives it through four
// operations; its panel (made once, kept as long as the indicator) shows
// the indicator's view, which reads the phase, the pulse flag and the hint
// (HUDContent). While the indicator is up the process holds a power activity.
// The process's indicator (shared()) is made on first use and kept for the
// run; main ends it (endShared()) before the services and the application
// its panel needs go.
//
//   UnlockHUD& hud = UnlockHUD::shared();
//   hud.showScanning();                              // scan starts: pulsing icon, "얼굴 인식 중…"
//   hud.updateHint("눈을 한 번 깜빡여 주세요");           // the scan asks for a blink
//   hud.finish(true);                                // "오르반", hides itself after 0.6 s
//   hud.finish(false);                               // "인식 실패", hides itself after 1.2 s
//   hud.hide();                                      // a cancelled scan: away at once
//
//   phase      showScanning    finish(true)        finish(false)       hide / automatic hide
//   hidden     scanning        (ignored)           (ignored)           hidden
//   scanning   scanning        success, 0.6 s      failure, 1.2 s      hidden
//   success    scanning        success, restarts   failure, 1.2 s      hidden
//   failure    scanning        success, 0.6 s      failure, restarts   hidden
//
// Over a locked screen the panel is handed to the lock-screen layer when the
// platform has one. Linux has none: the panel then shows as an ordinary
// window, unseen behind the lock screen, and the first time that happens the
// log says so, once per process. Locking the screen while the indicator shows
// does not move it into the layer until the next showScanning.
//
// The automatic hide is a task on the user-interface thread that holds the
// controller weakly and does nothing once cancelled, so a late hide never
// takes away a newer scan's indicator. Every property notifies its observers
// only when its value changes (the panel and the task by identity).
// User-interface thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/power_activity.h"
#include "platform/ui/hud_content.h"
#include "platform/ui/overlay_panel.h"
#include "platform/ui/overlay_panel_factory.h"
#include "runtime/clock.h"
#include "runtime/observable.h"
#include "runtime/task.h"

namespace orvanta {

class UnlockHUD final : public HUDContent, public std::enable_shared_from_this<UnlockHUD> {
public:
    using Phase = HUDPhase;
    // Answers whether the session's screen is locked right now.
    using ScreenLockQuery = std::function<bool()>;

    struct Size {
        double width;
        double height;
    };
    // The panel's size.
    static constexpr Size size{280, 56};
    // How far the panel's top edge sits below the top of the main screen.
    static constexpr double topMargin = 40;
    static constexpr Duration successHideDelay = std::chrono::milliseconds(600);
    static constexpr Duration failureHideDelay = std::chrono::milliseconds(1200);
    static constexpr std::uint64_t activityOptions =
        PowerActivityOptions::userInitiatedAllowingIdleSystemSleep | PowerActivityOptions::latencyCritical;
    static constexpr std::string_view activityReason = "Face unlock scan in progress";
    static constexpr std::string_view layerUnavailableMessage =
        "hud: lock-screen layer unavailable — HUD will not be visible on the lock screen";

    // An indicator in its initial state: hidden, no panel yet. `panels` and
    // `power` must outlive it.
    static std::shared_ptr<UnlockHUD> create(OverlayPanelFactory& panels, PowerActivity& power,
                                             ScreenLockQuery screenIsLocked);
    // The process's indicator, made on first use from the installed platform
    // services and kept until endShared(). Throws std::logic_error after that.
    static UnlockHUD& shared();
    // Ends the process's indicator: hidden (its power activity ended, its pulse
    // stopped) and let go with its panel. Made no more in this run.
    static void endShared();
    // Lets go of the process's indicator, also after endShared(), so the next
    // shared() makes a new one. Tests only, between tests.
    static void resetSharedForTesting();

    UnlockHUD(const UnlockHUD&) = delete;
    UnlockHUD& operator=(const UnlockHUD&) = delete;

    // A scan starts: cancels a pending hide, clears the hint, holds the power
    // activity, shows the scanning state and the panel.
    void showScanning();
    // A scan ended, recognized or not; ignored while hidden. Hides after 0.6 s
    // (success) or 1.2 s (failure), replacing any pending hide.
    void finish(bool success);
    // Shows `text` instead of the default scanning label; only while scanning.
    void updateHint(std::string text);
    // Hides at once: ends the power activity, takes the panel out of the
    // lock-screen layer and orders it out. The panel stays for the next scan.
    void hide();
    // Makes the panel if there is none yet.
    void prepareWindow();

    const Observable<Phase>& phase() const override { return phase_; }
    const Observable<bool>& pulseEnabled() const override { return pulseEnabled_; }
    const Observable<std::optional<std::string>>& scanningHint() const override { return scanningHint_; }
    const Observable<std::shared_ptr<OverlayPanel>>& window() const { return window_; }
    const Observable<bool>& isDelegatedToLockScreen() const { return isDelegatedToLockScreen_; }
    // The pending automatic hide; after showScanning cancelled it, the
    // cancelled task until finish replaces it or hide clears it.
    const Observable<std::optional<TaskHandle>>& hideTask() const { return hideTask_; }
    // The missing lock-screen layer was logged.
    const Observable<bool>& loggedLockScreenLayerState() const { return loggedLockScreenLayerState_; }
    const Observable<std::optional<PowerActivityToken>>& activity() const { return activity_; }

private:
    UnlockHUD(OverlayPanelFactory& panels, PowerActivity& power, ScreenLockQuery screenIsLocked);

    // Places the panel at the top centre of the main screen, shows it and,
    // over a locked screen, hands it to the lock-screen layer.
    void present();

    static Task<void> hideAfter(std::weak_ptr<UnlockHUD> weakSelf, Duration delay);

    OverlayPanelFactory& panels_;
    PowerActivity& power_;
    ScreenLockQuery screenIsLocked_;

    Observable<Phase> phase_{Phase::hidden};
    Observable<bool> pulseEnabled_{true};
    Observable<std::optional<std::string>> scanningHint_;
    Observable<std::shared_ptr<OverlayPanel>> window_;
    Observable<bool> isDelegatedToLockScreen_{false};
    Observable<std::optional<TaskHandle>> hideTask_;
    Observable<bool> loggedLockScreenLayerState_{false};
    Observable<std::optional<PowerActivityToken>> activity_;
};

}  // namespace orvanta
