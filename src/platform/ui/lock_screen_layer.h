// The layer that shows a window of Orvanta's over the locked screen.
//
// The scan indicator and the flash panel are ordinary windows, and a lock
// screen normally hides every ordinary window. A platform that can lift a
// window above its lock screen offers one LockScreenLayer for the process;
// the two panels hand their window to it while the screen is locked and take
// it back when they hide. Linux offers none: its lock screens (GNOME Shell's
// shield, KDE's kscreenlocker, the X screen lockers) show only their own
// surfaces, and no client can place a window above them. There, `shared()` is
// always nullptr and the panels show as ordinary windows, unseen while the
// screen is locked.
//
//   if (LockScreenLayer* layer = LockScreenLayer::shared()) {
//       layer->addWindow(panel);        // the panel now shows over the lock screen
//       delegated = true;
//   }
//   ...
//   if (delegated && LockScreenLayer::shared()) LockScreenLayer::shared()->removeWindow(panel);
//
// The callers keep their own flag telling whether their window sits in the
// layer, and call addWindow and removeWindow only while the layer exists.
// removeWindow of a window that is not in the layer is passed on unchanged.
// User-interface thread only.
#pragma once

namespace orvanta {

// The frameless panel of the scan indicator or of the flash (overlay_panel.h).
class OverlayPanel;

class LockScreenLayer {
public:
    virtual ~LockScreenLayer() = default;

    // The process's layer, or nullptr when the platform has none. It is the
    // one installed in the platform services; nothing is loaded or retried
    // when it is asked for, so an absent layer stays absent.
    static LockScreenLayer* shared();

    // Moves `panel` into the layer, above the lock screen.
    virtual void addWindow(OverlayPanel& panel) = 0;
    // Takes `panel` out of the layer again.
    virtual void removeWindow(OverlayPanel& panel) = 0;
};

}  // namespace orvanta
