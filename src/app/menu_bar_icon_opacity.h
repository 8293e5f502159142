// How strongly the tray icon is drawn: full strength while face unlock is on
// or a scan runs, dimmed otherwise.
//
// The icon reads the coordinator's isEnabled and, only while that is false,
// its isScanning; it is redrawn whenever one of the properties it read
// changes, so a test scan with the feature off shows the icon at full
// strength for as long as the scan runs.
//
//   MenuBarIconOpacity opacity(coordinator->isEnabled(), coordinator->isScanning(),
//                              [&](double value) { tray.setIconOpacity(value); });
//   tray.setIconOpacity(opacity.value());
//
// User-interface thread only; the two observables must outlive the object.
#pragma once

#include <functional>
#include <optional>

#include "runtime/observable.h"
#include "runtime/subscription.h"

namespace orvanta {

class MenuBarIconOpacity {
public:
    static constexpr double fullOpacity = 1.0;
    static constexpr double dimmedOpacity = 0.55;

    // The rule: 1.0 when enabled, else 1.0 when scanning, else 0.55.
    static double opacityFor(bool isEnabled, bool isScanning);

    // Reads both properties now and calls `redraw` with the opacity after
    // every change of a property the current value was read from.
    MenuBarIconOpacity(const Observable<bool>& isEnabled, const Observable<bool>& isScanning,
                       std::function<void(double)> redraw);
    MenuBarIconOpacity(const MenuBarIconOpacity&) = delete;
    MenuBarIconOpacity& operator=(const MenuBarIconOpacity&) = delete;

    double value() const { return value_; }

private:
    // Reads the rule's properties, observing exactly those it read.
    double read();
    void changed();

    const Observable<bool>& isEnabled_;
    const Observable<bool>& isScanning_;
    std::function<void(double)> redraw_;
    Subscription enabledObservation_;
    std::optional<Subscription> scanningObservation_;
    double value_ = fullOpacity;
};

}  // namespace orvanta
