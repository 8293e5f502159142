// NotificationHub: a thread-safe name → observers table.
#include "runtime/notification_hub.h"

#include <vector>

namespace orvanta {

NotificationHub::NotificationHub() : observers_(std::make_shared<Observers>()) {}

void NotificationHub::post(std::string_view name) const {
    // Observers are copied out under the lock and called after it is released, so one may observe,
    // unsubscribe or post without deadlocking; the shared_ptr copies keep each function alive if
    // its subscription ends meanwhile.
    std::vector<std::shared_ptr<std::function<void()>>> targets;
    {
        std::lock_guard lock(observers_->mutex);
        auto [first, last] = observers_->byName.equal_range(name);
        for (auto it = first; it != last; ++it) targets.push_back(it->second.second);
    }
    for (const auto& target : targets) (*target)();
}

Subscription NotificationHub::observe(std::string name, std::function<void()> observer) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(observers_->mutex);
        // Ids count up, so a removed observer's id is not handed to a later one.
        id = observers_->nextId++;
        observers_->byName.emplace(name, std::make_pair(id, std::make_shared<std::function<void()>>(std::move(observer))));
    }
    // Holds the table weakly and matches by name and id, telling apart two observers of one name;
    // with the hub gone or the entry cleared it does nothing.
    return Subscription([weak = std::weak_ptr<Observers>(observers_), name = std::move(name), id] {
        auto live = weak.lock();
        if (!live) return;
        std::lock_guard lock(live->mutex);
        auto [first, last] = live->byName.equal_range(name);
        for (auto it = first; it != last; ++it) {
            if (it->second.first == id) {
                live->byName.erase(it);
                return;
            }
        }
    });
}

void NotificationHub::removeAllObserversForTesting() {
    std::lock_guard lock(observers_->mutex);
    observers_->byName.clear();
}

NotificationHub& notificationHub() {
    static NotificationHub hub;
    return hub;
}

}  // namespace orvanta
