// The flash probe: turns the whole main screen white for 0.15 s.
//
// Test scans fire it once and measure, in the camera frames that follow, how
// much the screen's own light brightened the face and the background. The
// probe only flashes and answers when it fired; the measuring and logging are
// the scan loop's.
//
//   ContinuousInstant firedAt = FlashProbe::shared().fire();   // white now, off by itself after 0.15 s
//   FlashProbe::shared().off();                                 // off at once; harmless when nothing shows
//
// Firing again while the flash shows keeps it up until 0.15 s after the
// latest fire. The white panel is made on the first fire (the main screen's
// frame, or 1440 × 900 at the origin without a screen) and afterwards only
// moved, ordered in and ordered out. Over a locked screen the panel is handed
// to the lock-screen layer when the platform has one; without one (Linux) it
// shows as an ordinary window behind the lock screen and nothing is logged.
//
// The automatic switch-off is a task on the user-interface thread that holds
// the probe weakly and does nothing once cancelled, so a newer fire or an
// explicit off always wins. User-interface thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/overlay_panel.h"
#include "platform/ui/overlay_panel_factory.h"
#include "runtime/clock.h"
#include "runtime/task.h"

namespace orvanta {

class FlashProbe final : public std::enable_shared_from_this<FlashProbe> {
public:
    // Answers whether the session's screen is locked right now.
    using ScreenLockQuery = std::function<bool()>;

    // How long one flash lasts.
    static constexpr Duration flashDuration = std::chrono::milliseconds(150);
    // The panel's frame when the desktop has no screen.
    static constexpr ScreenRect frameWithoutScreen{0, 0, 1440, 900};

    // A probe with no panel yet; `panels` must outlive it.
    static std::shared_ptr<FlashProbe> create(OverlayPanelFactory& panels, ScreenLockQuery screenIsLocked);
    // The process's probe, made on first use from the installed platform
    // services and kept until endShared(). Throws std::logic_error after that.
    static FlashProbe& shared();
    // Ends the process's probe: the flash off and let go with its panel. Made
    // no more in this run; main calls it before the services and the
    // application the panel needs go.
    static void endShared();
    // Lets go of the process's probe, also after endShared(), so the next
    // shared() makes a new one. Tests only, between tests.
    static void resetSharedForTesting();

    FlashProbe(const FlashProbe&) = delete;
    FlashProbe& operator=(const FlashProbe&) = delete;

    // Shows the flash and answers the instant of firing on the continuous
    // clock, which is also kept as firedAt.
    ContinuousInstant fire();
    // Takes the flash away at once.
    void off();

    // When the probe last fired; the scan loop clears it when a scan starts.
    std::optional<ContinuousInstant> firedAt() const { return firedAt_; }
    void setFiredAt(std::optional<ContinuousInstant> instant);

    const OverlayPanel* window() const { return window_.get(); }
    // The panel sits in the lock-screen layer.
    bool isDelegated() const { return isDelegated_; }
    // The pending automatic switch-off.
    const std::optional<TaskHandle>& offTask() const { return offTask_; }

private:
    FlashProbe(OverlayPanelFactory& panels, ScreenLockQuery screenIsLocked);

    // The panel, made on first use.
    OverlayPanel& makeWindow();

    static Task<void> offAfter(std::weak_ptr<FlashProbe> weakSelf, Duration delay);

    OverlayPanelFactory& panels_;
    ScreenLockQuery screenIsLocked_;

    std::unique_ptr<OverlayPanel> window_;
    bool isDelegated_ = false;
    std::optional<TaskHandle> offTask_;
    std::optional<ContinuousInstant> firedAt_;
};

}  // namespace orvanta
