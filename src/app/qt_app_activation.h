// Bringing Orvanta to the front with Qt.
//
// A tray application has no window of its own to raise until it opens one.
// Activating it raises and focuses the Orvanta window the user used last
// (the one Qt reports active, else the newest visible one); a window opened
// right after is raised and focused by whoever opens it.
//
//   QtAppActivation activation;
//   activation.activateIgnoringOtherApps();
//
// User-interface thread only, once a QApplication exists.
#pragma once

#include "platform/ui/app_activation.h"

namespace orvanta {

class QtAppActivation final : public AppActivation {
public:
    void activateIgnoringOtherApps() override;

    // How many times the application was asked to come forward.
    int activations() const { return activations_; }

private:
    int activations_ = 0;
};

}  // namespace orvanta
