// The scripted session notifications.
#include "support/fakes/fake_session_events.h"

#include <stdexcept>

#include "runtime/executor.h"

namespace orvanta::testing {

FakeSessionEvents::FakeSessionEvents() : handlers_(std::make_shared<Handlers>()) {}

Subscription FakeSessionEvents::subscribe(SessionEvent event, std::function<void()> handler) {
    const std::uint64_t id = handlers_->nextId++;
    handlers_->calls.push_back(event);
    handlers_->byEvent.emplace(event, std::pair{id, std::make_shared<std::function<void()>>(std::move(handler))});
    return Subscription([weak = std::weak_ptr<Handlers>(handlers_), event, id] {
        auto handlers = weak.lock();
        if (!handlers) return;
        auto [first, last] = handlers->byEvent.equal_range(event);
        for (auto it = first; it != last; ++it) {
            if (it->second.first == id) {
                handlers->byEvent.erase(it);
                return;
            }
        }
    });
}

bool FakeSessionEvents::isScreenLocked() {
    ++queries_;
    if (queryThrows_.load()) throw std::runtime_error("session query failed");
    return locked_.load();
}

void FakeSessionEvents::emit(SessionEvent event) {
    std::vector<std::weak_ptr<std::function<void()>>> receivers;
    auto [first, last] = handlers_->byEvent.equal_range(event);
    for (auto it = first; it != last; ++it) receivers.push_back(it->second.second);
    mainExecutor().post([receivers = std::move(receivers)] {
        for (const auto& weak : receivers) {
            if (auto handler = weak.lock()) (*handler)();
        }
    });
}

std::vector<SessionEvent> FakeSessionEvents::subscribeCalls() const { return handlers_->calls; }

std::size_t FakeSessionEvents::liveSubscriptions(SessionEvent event) const {
    return handlers_->byEvent.count(event);
}

}  // namespace orvanta::testing
