// Named notifications inside the process.
//
// A poster announces that something happened ("SecureCredentialManager.sessionDidChange");
// every observer of that name runs synchronously on the posting thread, which
// may be a background thread. Observers hop to the user-interface thread
// themselves when they need to.
//
//   Subscription s = notificationHub().observe("SecureCredentialManager.sessionDidChange",
//       [weak] { mainExecutor().post([weak] { ... }); });
//   notificationHub().post("SecureCredentialManager.sessionDidChange");
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "runtime/subscription.h"

namespace orvanta {

class NotificationHub {
public:
    NotificationHub();
    NotificationHub(const NotificationHub&) = delete;
    NotificationHub& operator=(const NotificationHub&) = delete;

    // Runs every observer of `name` on the calling thread before returning. Any thread.
    void post(std::string_view name) const;
    Subscription observe(std::string name, std::function<void()> observer);
    // Forgets every observer (their subscriptions end as no-ops). Tests only,
    // between tests, so that an observer left behind never hears the next one.
    void removeAllObserversForTesting();

private:
    struct Observers {
        std::mutex mutex;
        std::uint64_t nextId = 0;
        std::multimap<std::string, std::pair<std::uint64_t, std::shared_ptr<std::function<void()>>>, std::less<>> byName;
    };
    std::shared_ptr<Observers> observers_;
};

// The process-wide hub.
NotificationHub& notificationHub();

}  // namespace orvanta
