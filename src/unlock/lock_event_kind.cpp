// Case names of the lock event kinds.
#include "unlock/lock_event_kind.h"

namespace orvanta {

std::string_view lockEventKindName(LockEventKind kind) {
    switch (kind) {
        case LockEventKind::screenLocked: return "screenLocked";
        case LockEventKind::screenUnlocked: return "screenUnlocked";
        case LockEventKind::willSleep: return "willSleep";
        case LockEventKind::wake: return "wake";
    }
    return "unknown";
}

}  // namespace orvanta
