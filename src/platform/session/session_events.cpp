// Names of the session events, and the lock question marked as a blocking call
// before it reaches the backend.
#include "platform/session/session_events.h"

#include "runtime/scoped_blocking_call.h"

namespace orvanta {

std::string_view sessionEventName(SessionEvent event) {
    switch (event) {
        case SessionEvent::screenLocked: return "screenLocked";
        case SessionEvent::screenUnlocked: return "screenUnlocked";
        case SessionEvent::screensaverStopped: return "screensaverStopped";
        case SessionEvent::willSleep: return "willSleep";
        case SessionEvent::screensWoke: return "screensWoke";
        case SessionEvent::didWake: return "didWake";
    }
    return "unknown";
}

bool SessionEvents::isScreenLocked() {
    ScopedBlockingCall blocking("SessionEvents::isScreenLocked");
    return doIsScreenLocked();
}

}  // namespace orvanta
