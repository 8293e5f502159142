// Claiming the one place and asking the running Orvanta for its panel, each
// marked as a blocking call before it reaches the backend.
#include "platform/session/single_instance.h"

#include "runtime/scoped_blocking_call.h"

namespace orvanta {

InstanceClaim SingleInstance::claim() {
    ScopedBlockingCall blocking("SingleInstance::claim");
    return doClaim();
}

void SingleInstance::askToShowPanel() {
    ScopedBlockingCall blocking("SingleInstance::askToShowPanel");
    doAskToShowPanel();
}

}  // namespace orvanta
