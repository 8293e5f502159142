// Bringing Orvanta to the front.
//
// Orvanta lives in the tray and is rarely the active application. Before a
// window of its own pops up (an alert, an offered update), it asks to become
// active, ahead of the application the user is in, so that the window is not
// left behind others.
//
//   activation.activateIgnoringOtherApps();
//   alerts.show(...);
//
// User-interface thread only.
#pragma once

namespace orvanta {

class AppActivation {
public:
    virtual ~AppActivation() = default;

    // Makes Orvanta the active application, whatever is active now.
    virtual void activateIgnoringOtherApps() = 0;
};

}  // namespace orvanta
