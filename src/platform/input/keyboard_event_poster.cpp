// Opening a typing sequence and pausing in it, each marked as a blocking call
// before it reaches the backend.
#include "platform/input/keyboard_event_poster.h"

#include "runtime/scoped_blocking_call.h"

namespace orvanta {

std::unique_ptr<KeyboardEventSource> KeyboardEventPoster::createSource() {
    ScopedBlockingCall blocking("KeyboardEventPoster::createSource");
    return doCreateSource();
}

void KeyboardEventPoster::sleep(std::chrono::microseconds duration) {
    ScopedBlockingCall blocking("KeyboardEventPoster::sleep");
    doSleep(duration);
}

}  // namespace orvanta
