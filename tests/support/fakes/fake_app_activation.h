// An AppActivation that counts how often Orvanta was brought to the front.
#pragma once

#include "platform/ui/app_activation.h"

namespace orvanta::testing {

class FakeAppActivation final : public AppActivation {
public:
    void activateIgnoringOtherApps() override { ++activations; }

    int activations = 0;
};

}  // namespace orvanta::testing
