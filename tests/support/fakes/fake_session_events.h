// A SessionEvents whose notifications and lock answer the test scripts.
//
// `emit` posts the delivery to the main executor, as the real backend does,
// so handlers run when the test runs the executor, in emission order; a
// subscription dropped before that misses the queued notification.
//
//   FakeSessionEvents events;
//   auto monitor = LockMonitor::create(events);
//   monitor->startObserving();
//   events.emit(SessionEvent::screenLocked);
//   runtime.ui.runUntilIdle();
//   events.setScreenLocked(true);                 // what isScreenLocked answers
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/session/session_events.h"

namespace orvanta::testing {

class FakeSessionEvents final : public SessionEvents {
public:
    FakeSessionEvents();

    Subscription subscribe(SessionEvent event, std::function<void()> handler) override;
    bool isScreenLocked() override;

    // Posts one notification of `event` to the main executor.
    void emit(SessionEvent event);

    void setScreenLocked(bool locked) { locked_.store(locked); }
    // Makes isScreenLocked throw, like a backend that fails in an unforeseen way.
    void setQueryThrows(bool throws) { queryThrows_.store(throws); }
    std::size_t queries() const { return queries_.load(); }

    // Every subscribe call so far, in order.
    std::vector<SessionEvent> subscribeCalls() const;
    // The subscriptions of `event` that are still alive.
    std::size_t liveSubscriptions(SessionEvent event) const;

private:
    struct Handlers {
        std::uint64_t nextId = 0;
        std::multimap<SessionEvent, std::pair<std::uint64_t, std::shared_ptr<std::function<void()>>>> byEvent;
        std::vector<SessionEvent> calls;
    };
    std::shared_ptr<Handlers> handlers_;
    std::atomic<bool> locked_{false};
    std::atomic<bool> queryThrows_{false};
    std::atomic<std::size_t> queries_{0};
};

}  // namespace orvanta::testing
