// The shared lock-screen layer: whatever the platform services hold (on Linux, nothing).
#include "platform/ui/lock_screen_layer.h"

#include "platform/core/platform_services.h"

namespace orvanta {

LockScreenLayer* LockScreenLayer::shared() { return platformServices().lockScreenLayerIfAvailable(); }

}  // namespace orvanta
