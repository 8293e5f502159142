// The scripted session notifications.
#include "support/fakes/fake_session_events.h"

#include <stdexcept>
#include <utility>

namespace orvanta::testing {

Subscription FakeSessionEvents::subscribe(SessionEvent event, std::function<void()> handler) {
    // Recorded for every call, in order, before the handler is registered.
    calls_.push_back(event);
    return handlers_.subscribe(event, std::move(handler));
}

bool FakeSessionEvents::doIsScreenLocked() {
    // Counted before the throw check, so queries() also counts the calls that throw after
    // setQueryThrows(true).
    ++queries_;
    if (queryThrows_.load()) throw std::runtime_error("session query failed");
    return locked_.load();
}

}  // namespace orvanta::testing
