// Subscriber bookkeeping of observables and the one-shot observation.
#include "runtime/observable.h"

#include <vector>

namespace orvanta {

Subscription ObservableBase::subscribe(std::function<void()> onChange) const {
    ORVANTA_ASSERT_MAIN_THREAD_IN("Observable::subscribe");
    const std::uint64_t id = registry_->nextId++;
    registry_->observers.emplace(id, std::make_shared<std::function<void()>>(std::move(onChange)));
    return Subscription([weak = std::weak_ptr<Registry>(registry_), id] {
        if (auto registry = weak.lock()) registry->observers.erase(id);
    });
}

void ObservableBase::notify() const {
    ORVANTA_ASSERT_MAIN_THREAD_IN("Observable::notify");
    // Copy first: an observer may subscribe or unsubscribe while we iterate.
    std::vector<std::pair<std::uint64_t, std::weak_ptr<std::function<void()>>>> snapshot;
    snapshot.reserve(registry_->observers.size());
    for (const auto& [id, fn] : registry_->observers) snapshot.emplace_back(id, fn);
    auto registry = registry_;  // keep the list alive if an observer destroys us
    for (const auto& [id, weakFn] : snapshot) {
        if (!registry->observers.contains(id)) continue;  // unsubscribed by an earlier observer
        if (auto fn = weakFn.lock()) (*fn)();
    }
}

Subscription observeOnce(std::initializer_list<const ObservableBase*> observables, std::function<void()> onChange) {
    struct Watch {
        std::function<void()> onChange;
        std::vector<Subscription> subscriptions;
    };
    auto watch = std::make_shared<Watch>();
    watch->onChange = std::move(onChange);
    for (const ObservableBase* observable : observables) {
        watch->subscriptions.push_back(observable->subscribe([weak = std::weak_ptr<Watch>(watch)] {
            auto live = weak.lock();
            if (!live || !live->onChange) return;
            auto fire = std::exchange(live->onChange, nullptr);
            auto spent = std::move(live->subscriptions);  // unsubscribe everything before firing
            spent.clear();
            fire();
        }));
    }
    return Subscription([watch] {
        watch->onChange = nullptr;
        watch->subscriptions.clear();
    });
}

}  // namespace orvanta
