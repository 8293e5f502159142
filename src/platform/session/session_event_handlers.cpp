// Session-event subscriber lists and their delivery through the main executor.
#include "platform/session/session_event_handlers.h"

#include <vector>

#include "runtime/executor.h"
#include "runtime/thread_checks.h"

namespace orvanta {

// Holding the lists through a shared pointer lets each subscription keep only a weak one, so
// dropping a subscription after this object is gone does nothing.
SessionEventHandlers::SessionEventHandlers() : lists_(std::make_shared<Lists>()) {}

Subscription SessionEventHandlers::subscribe(SessionEvent event, std::function<void()> handler) {
    ORVANTA_ASSERT_MAIN_THREAD();
    // Each subscription gets its own id, so dropping it erases only its own entry, even when the
    // same event has several handlers.
    const std::uint64_t id = lists_->nextId++;
    // Equal keys keep insertion order in a multimap, which gives subscription order on delivery.
    lists_->byEvent.emplace(event, std::pair{id, std::make_shared<std::function<void()>>(std::move(handler))});
    return Subscription([weak = std::weak_ptr<Lists>(lists_), event, id] {
        auto lists = weak.lock();
        if (!lists) return;
        auto [first, last] = lists->byEvent.equal_range(event);
        for (auto it = first; it != last; ++it) {
            if (it->second.first == id) {
                lists->byEvent.erase(it);
                return;
            }
        }
    });
}

void SessionEventHandlers::deliver(SessionEvent event) const {
    ORVANTA_ASSERT_MAIN_THREAD();
    if (!hasMainExecutor()) return;
    // Weak: a subscription dropped before the job runs takes its handler along.
    std::vector<std::weak_ptr<std::function<void()>>> receivers;
    auto [first, last] = lists_->byEvent.equal_range(event);
    // The receivers are taken now, so handlers subscribed after the notification arrived are left
    // out.
    for (auto it = first; it != last; ++it) receivers.push_back(it->second.second);
    mainExecutor().post([receivers = std::move(receivers)] {
        for (const auto& weak : receivers) {
            // The lock fails once the subscription's entry was erased, skipping that handler.
            if (auto handler = weak.lock()) (*handler)();
        }
    });
}

std::size_t SessionEventHandlers::count(SessionEvent event) const { return lists_->byEvent.count(event); }

}  // namespace orvanta
