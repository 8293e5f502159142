// Names of the session events.
#include "platform/session/session_events.h"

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

}  // namespace orvanta
