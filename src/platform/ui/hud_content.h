// What the scan indicator's view shows, as the indicator's controller keeps
// it: the phase of the scan, whether the scanning icon pulses, and the hint
// that replaces the default scanning label.
//
// The controller (UnlockHUD) implements this; the view (a panel's content,
// made by OverlayPanelFactory::makeHUDWindow) reads it and draws again
// whenever one of the three observables changes.
//
//   Subscription s = content.phase().subscribe([&] { redraw(content.phase().get()); });
//
// User-interface thread only.
#pragma once

#include <optional>
#include <string>

#include "runtime/observable.h"

namespace orvanta {

// What the indicator shows, in this order: nothing, the scanning state, a
// recognized face, a scan that ended without one.
enum class HUDPhase { hidden, scanning, success, failure };

class HUDContent {
public:
    virtual ~HUDContent() = default;

    virtual const Observable<HUDPhase>& phase() const = 0;
    virtual const Observable<bool>& pulseEnabled() const = 0;
    // Shown instead of the default scanning label when present.
    virtual const Observable<std::optional<std::string>>& scanningHint() const = 0;
};

}  // namespace orvanta
