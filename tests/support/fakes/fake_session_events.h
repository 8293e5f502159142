// A SessionEvents whose notifications and lock answer the test scripts.
//
// `deliver` hands a notification on like the real backend: through the main
// executor, so handlers run when the test runs the executor, in delivery
// order, and a subscription dropped before that misses the queued
// notification. A TestEnvironment installs one (`env.sessionEvents`).
//
//   FakeSessionEvents& events = env.sessionEvents;
//   auto monitor = LockMonitor::create(events);
//   monitor->startObserving();
//   events.deliver(SessionEvent::screenLocked);
//   runtime.ui.runUntilIdle();
//   events.setScreenLocked(true);                 // what isScreenLocked answers
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/session/session_event_handlers.h"
#include "platform/session/session_events.h"

namespace orvanta::testing {

class FakeSessionEvents final : public SessionEvents {
public:
    Subscription subscribe(SessionEvent event, std::function<void()> handler) override;

    // Delivers one notification of `event` through the main executor.
    void deliver(SessionEvent event) { handlers_.deliver(event); }

    void setScreenLocked(bool locked) { locked_.store(locked); }
    // Makes isScreenLocked throw, like a backend that fails in an unforeseen way.
    void setQueryThrows(bool throws) { queryThrows_.store(throws); }
    std::size_t queries() const { return queries_.load(); }

    // Every subscribe call so far, in order.
    const std::vector<SessionEvent>& subscribeCalls() const { return calls_; }
    // The subscriptions of `event` that are still alive.
    std::size_t liveSubscriptions(SessionEvent event) const { return handlers_.count(event); }

private:
    bool doIsScreenLocked() override;

    SessionEventHandlers handlers_;
    std::vector<SessionEvent> calls_;
    std::atomic<bool> locked_{false};
    std::atomic<bool> queryThrows_{false};
    std::atomic<std::size_t> queries_{0};
};

}  // namespace orvanta::testing
