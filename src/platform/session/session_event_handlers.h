// The subscriber lists of a SessionEvents implementation, and the delivery
// rule every implementation shares.
//
// `deliver` posts one job to the main executor for one arrived notification;
// the job calls the handlers of that event that were subscribed when it
// arrived and are still subscribed when the job runs, in subscription order.
// Jobs run in posting order, so handlers see notifications in arrival order.
//
//   SessionEventHandlers handlers;
//   Subscription subscribe(SessionEvent e, std::function<void()> h) override { return handlers.subscribe(e, std::move(h)); }
//   ...
//   handlers.deliver(SessionEvent::didWake);       // when the notification arrives
//
// Subscribe, drop subscriptions and deliver on the user-interface thread.
// Without an installed main executor a notification is dropped: there is no
// thread to run its handlers on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/session/session_events.h"
#include "runtime/subscription.h"

namespace orvanta {

class SessionEventHandlers {
public:
    SessionEventHandlers();

    Subscription subscribe(SessionEvent event, std::function<void()> handler);
    void deliver(SessionEvent event) const;
    // How many subscriptions of `event` are alive.
    std::size_t count(SessionEvent event) const;

private:
    struct Lists {
        std::uint64_t nextId = 0;
        std::multimap<SessionEvent, std::pair<std::uint64_t, std::shared_ptr<std::function<void()>>>> byEvent;
    };
    std::shared_ptr<Lists> lists_;
};

}  // namespace orvanta
