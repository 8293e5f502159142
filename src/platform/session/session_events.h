// The login session's screen-lock, screen-saver, sleep and wake notifications,
// and the session's own answer to whether its screen is locked.
//
// The lock monitor turns these notifications into its observable state; they
// are hints, and whoever must know whether the screen is locked right now asks
// `isScreenLocked`, which goes to the session itself each time.
//
//   SessionEvents& events = platformServices().sessionEvents();
//   Subscription s = events.subscribe(SessionEvent::screenLocked, [weak] {
//       if (auto self = weak.lock()) self->onLocked();
//   });
//   bool locked = events.isScreenLocked();      // may block briefly; any thread
//
// Delivery: every notification that arrives while a subscription lives runs
// its handler once, on the user-interface thread, posted through the main
// executor in the order the notifications arrived. A notification still
// queued when its subscription is dropped is not delivered. Subscribe and drop
// subscriptions on the user-interface thread.
#pragma once

#include <functional>
#include <string_view>

#include "runtime/subscription.h"

namespace orvanta {

enum class SessionEvent {
    screenLocked,
    screenUnlocked,
    // The screen saver stopped while the session stays locked: the lock
    // screen comes back into view.
    screensaverStopped,
    willSleep,
    // The displays came back on without the machine having slept.
    screensWoke,
    // The machine woke from sleep.
    didWake,
};

// The event's name as written here ("screenLocked").
std::string_view sessionEventName(SessionEvent event);

class SessionEvents {
public:
    virtual ~SessionEvents() = default;

    // Calls `handler` for every `event` that arrives from now on, until the
    // returned subscription is dropped.
    virtual Subscription subscribe(SessionEvent event, std::function<void()> handler) = 0;

    // Whether the session's screen is locked at this moment, asked of the
    // session; false whenever that cannot be told. Any thread; may block
    // for a short, bounded time: a blocking call
    // (runtime/scoped_blocking_call.h), marked here for every backend.
    bool isScreenLocked();

protected:
    virtual bool doIsScreenLocked() = 0;
};

}  // namespace orvanta
