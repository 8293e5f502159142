// MenuBarIconOpacity: the icon's opacity rule and the observation of what it read.
#include "app/menu_bar_icon_opacity.h"

#include <utility>

namespace orvanta {

double MenuBarIconOpacity::opacityFor(bool isEnabled, bool isScanning) {
    if (isEnabled) return fullOpacity;
    if (isScanning) return fullOpacity;
    return dimmedOpacity;
}

MenuBarIconOpacity::MenuBarIconOpacity(const Observable<bool>& isEnabled, const Observable<bool>& isScanning,
                                       std::function<void(double)> redraw)
    : isEnabled_(isEnabled), isScanning_(isScanning), redraw_(std::move(redraw)) {
    enabledObservation_ = isEnabled_.subscribe([this] { changed(); });
    // Read after subscribing to isEnabled; while disabled this first read also subscribes to
    // isScanning. No redraw is made here.
    value_ = read();
}

double MenuBarIconOpacity::read() {
    if (isEnabled_.get()) {
        // While enabled, scanning cannot change the result, so its subscription is dropped and
        // scan changes make no redraw.
        scanningObservation_.reset();
        return fullOpacity;
    }
    // Subscribed only when none is held, so repeated reads while disabled keep exactly one
    // scanning subscription.
    if (!scanningObservation_) scanningObservation_.emplace(isScanning_.subscribe([this] { changed(); }));
    return opacityFor(false, isScanning_.get());
}

void MenuBarIconOpacity::changed() {
    value_ = read();
    if (redraw_) redraw_(value_);
}

}  // namespace orvanta
