// The delivery rule of session events: through the main executor, in arrival
// order, only to subscriptions still alive when the delivery runs.
#include "platform/session/session_event_handlers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_runtime.h"

namespace orvanta {
namespace {

using testing::TestRuntime;

// deliver only queues work on the user-interface executor. Even willSleep, which has no listeners,
// is queued as a task, so three tasks run. Events run in the order they were delivered, and one
// event's handlers run in the order they subscribed.
TEST(SessionEventHandlersTest, DeliversThroughTheExecutorInArrivalOrderToTheEventsOwnHandlers) {
    TestRuntime runtime;
    SessionEventHandlers handlers;
    std::vector<std::string> heard;
    Subscription a = handlers.subscribe(SessionEvent::screenLocked, [&] { heard.push_back("locked/a"); });
    Subscription b = handlers.subscribe(SessionEvent::screenLocked, [&] { heard.push_back("locked/b"); });
    Subscription c = handlers.subscribe(SessionEvent::didWake, [&] { heard.push_back("wake"); });

    handlers.deliver(SessionEvent::didWake);
    handlers.deliver(SessionEvent::screenLocked);
    handlers.deliver(SessionEvent::willSleep);  // nobody listens
    EXPECT_TRUE(heard.empty());                 // nothing runs before the executor does

    EXPECT_EQ(runtime.ui.runUntilIdle(), 3u);
    EXPECT_EQ(heard, (std::vector<std::string>{"wake", "locked/a", "locked/b"}));
}

// Liveness is checked when the queued delivery runs, not when it was queued. Resetting also takes
// the handler out of the count.
TEST(SessionEventHandlersTest, ASubscriptionDroppedBeforeTheDeliveryRunsMissesIt) {
    TestRuntime runtime;
    SessionEventHandlers handlers;
    int a = 0;
    int b = 0;
    Subscription first = handlers.subscribe(SessionEvent::screensWoke, [&] { ++a; });
    Subscription second = handlers.subscribe(SessionEvent::screensWoke, [&] { ++b; });
    handlers.deliver(SessionEvent::screensWoke);
    first.reset();
    runtime.ui.runUntilIdle();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(handlers.count(SessionEvent::screensWoke), 1u);
}

// Together with the previous test, this shows that the handlers are fixed at arrival and then
// filtered by liveness when the delivery runs.
TEST(SessionEventHandlersTest, AHandlerSubscribedAfterTheArrivalDoesNotHearIt) {
    TestRuntime runtime;
    SessionEventHandlers handlers;
    int late = 0;
    handlers.deliver(SessionEvent::screenUnlocked);
    Subscription s = handlers.subscribe(SessionEvent::screenUnlocked, [&] { ++late; });
    runtime.ui.runUntilIdle();
    EXPECT_EQ(late, 0);
}

// No TestRuntime means no main executor, so the delivery is dropped without throwing.
TEST(SessionEventHandlersTest, WithoutAnExecutorANotificationIsDropped) {
    SessionEventHandlers handlers;
    int heard = 0;
    Subscription s = handlers.subscribe(SessionEvent::willSleep, [&] { ++heard; });
    EXPECT_NO_THROW(handlers.deliver(SessionEvent::willSleep));
    EXPECT_EQ(heard, 0);
}

// The handler lists are destroyed first, and resetting afterwards must not reach into them.
TEST(SessionEventHandlersTest, ASubscriptionOutlivingItsListsEndsQuietly) {
    Subscription s;
    {
        SessionEventHandlers handlers;
        s = handlers.subscribe(SessionEvent::didWake, [] {});
    }
    EXPECT_NO_THROW(s.reset());
}

}  // namespace
}  // namespace orvanta
