// The lock monitor on scripted session events: its subscriptions and their
// order, what each notification changes and whom it tells, the weak handlers,
// the removal on destruction and the session query.
#include "unlock/lock_monitor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/platform_services.h"
#include "support/fakes/fake_session_events.h"
#include "support/scoped_platform_services.h"
#include "support/test_environment.h"

namespace orvanta {

// gtest's value printer uses these overloads, so a failing expectation shows the event or kind by
// name instead of as raw bytes.
void PrintTo(SessionEvent event, std::ostream* os) { *os << sessionEventName(event); }
void PrintTo(LockEventKind kind, std::ostream* os) { *os << lockEventKindName(kind); }

namespace {

using testing::FakeSessionEvents;
using testing::ScopedPlatformServices;
using testing::TestEnvironment;
using E = SessionEvent;
using K = LockEventKind;

// Counts the notifications of each of the monitor's five state observables.
class NotificationCounter {
public:
    // Only notifications after construction are counted, so tests build the counter once the scene
    // is set. A name enters the map only on its first notification, so an observable that stayed
    // quiet is absent rather than 0, and expected maps list only the names that notified.
    explicit NotificationCounter(const LockMonitor& monitor) {
        watch("isScreenLocked", monitor.isScreenLocked());
        watch("wakeEventCount", monitor.wakeEventCount());
        watch("isSleeping", monitor.isSleeping());
        watch("lastEvent", monitor.lastEvent());
        watch("eventCount", monitor.eventCount());
    }
    // The observables that notified, each with its count.
    const std::map<std::string, int>& counts() const { return counts_; }

private:
    // Each token is kept in subscriptions_ for as long as the counter lives. Every callback writes
    // into counts_ through `this`, so the counter has to stay where it was built while
    // notifications can arrive.
    void watch(const std::string& name, const ObservableBase& observable) {
        subscriptions_.push_back(observable.subscribe([this, name] { ++counts_[name]; }));
    }
    std::map<std::string, int> counts_;
    std::vector<Subscription> subscriptions_;
};

// `events` is a reference initialised from env, so it must stay declared after env. Member
// initialisation follows declaration order.
class LockMonitorTest : public ::testing::Test {
protected:
    // Creating and starting are separate steps. The first test shows that create alone subscribes
    // to nothing.
    std::shared_ptr<LockMonitor> startedMonitor() {
        auto monitor = LockMonitor::create(events);
        monitor->startObserving();
        return monitor;
    }

    // Every event is delivered before the UI queue is drained once. A delivery runs as a queued UI
    // task: the test further down sees runUntilIdle report one task for one delivery.
    void deliver(std::initializer_list<SessionEvent> sequence) {
        for (SessionEvent event : sequence) events.deliver(event);
        env.runtime.ui.runUntilIdle();
    }

    TestEnvironment env;
    FakeSessionEvents& events = env.sessionEvents;
};

// A created but unstarted monitor is fully at rest: both flags are false, both counters are 0,
// there is no last event, both token lists are empty, and it has made no subscribe call on the
// session events.
TEST_F(LockMonitorTest, StartsUnlockedAndAwakeWithNothingCountedAndNotObserving) {
    auto monitor = LockMonitor::create(events);
    EXPECT_FALSE(monitor->isScreenLocked().get());
    EXPECT_FALSE(monitor->isSleeping().get());
    EXPECT_EQ(monitor->wakeEventCount().get(), 0);
    EXPECT_EQ(monitor->eventCount().get(), 0);
    EXPECT_EQ(monitor->lastEvent().get(), std::nullopt);
    EXPECT_TRUE(monitor->distributedObservers().get().empty());
    EXPECT_TRUE(monitor->workspaceObservers().get().empty());
    EXPECT_TRUE(events.subscribeCalls().empty());
}

// The counters and append listeners are attached before startObserving, so they see every token as
// it is appended. The sizes 1, 2, 3 show one notification per append rather than one for the whole
// batch. Three distributed and three workspace tokens make up the six subscriptions.
TEST_F(LockMonitorTest, SubscribesToTheSixEventsInOrderAndEveryAppendedTokenNotifies) {
    auto monitor = LockMonitor::create(events);
    NotificationCounter state(*monitor);
    int distributedAppends = 0;
    int workspaceAppends = 0;
    std::vector<std::size_t> distributedSizes;
    Subscription d = monitor->distributedObservers().subscribe([&] {
        ++distributedAppends;
        distributedSizes.push_back(monitor->distributedObservers().get().size());
    });
    Subscription w = monitor->workspaceObservers().subscribe([&] { ++workspaceAppends; });

    monitor->startObserving();

    EXPECT_EQ(events.subscribeCalls(), (std::vector<SessionEvent>{E::screenLocked, E::screenUnlocked,
                                                                  E::screensaverStopped, E::willSleep,
                                                                  E::screensWoke, E::didWake}));
    EXPECT_EQ(distributedAppends, 3);
    EXPECT_EQ(distributedSizes, (std::vector<std::size_t>{1, 2, 3}));  // one token per notification
    EXPECT_EQ(workspaceAppends, 3);
    EXPECT_EQ(monitor->workspaceObservers().get().size(), 3u);
    EXPECT_TRUE(state.counts().empty());  // subscribing changes none of the state
}

// One notification, after a few others have set the scene: the state it
// leaves and the observables that hear of it.
struct EventCase {
    const char* name;
    std::vector<SessionEvent> before;
    SessionEvent event;
    bool locked;
    bool sleeping;
    std::int64_t wakes;
    // These are the counter values expected after the event, and they include the `before` events.
    // For didWakeAfterSleep that is two earlier events plus this one, giving 3.
    std::int64_t events;
    LockEventKind last;
    // Only observables that notified for `event` itself, since the counter is built after `before`
    // has been handled.
    std::map<std::string, int> notified;
};

// The rule the rows pin down is that eventCount notifies on every event and the others only when
// their value changes. A second lock leaves lastEvent at screenLocked and stays silent.
// screensaverStopped records wake but neither counts a wake nor clears sleeping. screensWoke and
// didWake each count a wake even when the monitor is awake.
const EventCase eventCases[] = {
    {"lockFromStart", {}, E::screenLocked, true, false, 0, 1, K::screenLocked,
     {{"isScreenLocked", 1}, {"lastEvent", 1}, {"eventCount", 1}}},
    {"lockWhileLockedTellsOnlyTheCount", {E::screenLocked}, E::screenLocked, true, false, 0, 2, K::screenLocked,
     {{"eventCount", 1}}},
    {"unlockAfterLock", {E::screenLocked}, E::screenUnlocked, false, false, 0, 2, K::screenUnlocked,
     {{"isScreenLocked", 1}, {"lastEvent", 1}, {"eventCount", 1}}},
    {"unlockWhileUnlockedRecordsOnly", {}, E::screenUnlocked, false, false, 0, 1, K::screenUnlocked,
     {{"lastEvent", 1}, {"eventCount", 1}}},
    {"screensaverStopRecordsWakeOnly", {E::screenLocked}, E::screensaverStopped, true, false, 0, 2, K::wake,
     {{"lastEvent", 1}, {"eventCount", 1}}},
    {"screensaverStopWhileAsleepLeavesSleeping", {E::willSleep}, E::screensaverStopped, false, true, 0, 2, K::wake,
     {{"lastEvent", 1}, {"eventCount", 1}}},
    {"willSleep", {}, E::willSleep, false, true, 0, 1, K::willSleep,
     {{"isSleeping", 1}, {"lastEvent", 1}, {"eventCount", 1}}},
    {"willSleepTwice", {E::willSleep}, E::willSleep, false, true, 0, 2, K::willSleep, {{"eventCount", 1}}},
    {"lockWhileAsleepKeepsSleeping", {E::willSleep}, E::screenLocked, true, true, 0, 2, K::screenLocked,
     {{"isScreenLocked", 1}, {"lastEvent", 1}, {"eventCount", 1}}},
    {"didWakeAfterSleep", {E::screenLocked, E::willSleep}, E::didWake, true, false, 1, 3, K::wake,
     {{"isSleeping", 1}, {"wakeEventCount", 1}, {"lastEvent", 1}, {"eventCount", 1}}},
    {"screensWokeAfterSleep", {E::willSleep}, E::screensWoke, false, false, 1, 2, K::wake,
     {{"isSleeping", 1}, {"wakeEventCount", 1}, {"lastEvent", 1}, {"eventCount", 1}}},
    {"screensWokeWhileAwakeStillCounts", {}, E::screensWoke, false, false, 1, 1, K::wake,
     {{"wakeEventCount", 1}, {"lastEvent", 1}, {"eventCount", 1}}},
    {"bothWakesOfOneWakeEachCount", {E::willSleep, E::screensWoke}, E::didWake, false, false, 2, 3, K::wake,
     {{"wakeEventCount", 1}, {"eventCount", 1}}},
    {"wakeAfterScreensaverStopKeepsLastEvent", {E::screenLocked, E::screensaverStopped}, E::didWake, true, false, 1,
     3, K::wake, {{"wakeEventCount", 1}, {"eventCount", 1}}},
};

class LockMonitorEventTest : public LockMonitorTest, public ::testing::WithParamInterface<EventCase> {};

// The `before` events are delivered and drained before the counter exists, so their notifications
// never reach `notified`.
TEST_P(LockMonitorEventTest, LeavesTheStateAndTellsOnlyWhatChangedAndTheCounters) {
    const EventCase& c = GetParam();
    auto monitor = startedMonitor();
    for (SessionEvent event : c.before) events.deliver(event);
    env.runtime.ui.runUntilIdle();

    NotificationCounter counter(*monitor);
    deliver({c.event});

    EXPECT_EQ(monitor->isScreenLocked().get(), c.locked);
    EXPECT_EQ(monitor->isSleeping().get(), c.sleeping);
    EXPECT_EQ(monitor->wakeEventCount().get(), c.wakes);
    EXPECT_EQ(monitor->eventCount().get(), c.events);
    EXPECT_EQ(monitor->lastEvent().get(), c.last);
    EXPECT_EQ(counter.counts(), c.notified);
}

// gtest builds test names from these case names, so each must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, LockMonitorEventTest, ::testing::ValuesIn(eventCases),
                         [](const ::testing::TestParamInfo<EventCase>& info) { return info.param.name; });

// lastEvent is read from inside the eventCount callback, so the recorded order also shows
// lastEvent is already set when eventCount notifies. The wake count of 2 comes from didWake and
// screensWoke; screensaverStopped does not add to it.
TEST_F(LockMonitorTest, RecordsEveryNotificationOnceInArrivalOrder) {
    auto monitor = startedMonitor();
    std::vector<LockEventKind> recorded;
    Subscription s = monitor->eventCount().subscribe([&] { recorded.push_back(*monitor->lastEvent().get()); });

    deliver({E::screenLocked, E::willSleep, E::didWake, E::screensWoke, E::screensaverStopped, E::screenUnlocked});

    EXPECT_EQ(recorded, (std::vector<LockEventKind>{K::screenLocked, K::willSleep, K::wake, K::wake, K::wake,
                                                    K::screenUnlocked}));
    EXPECT_EQ(monitor->wakeEventCount().get(), 2);
}

// record works on an unstarted monitor. The second record of the same kind leaves lastEvent
// unchanged, so it notifies eventCount only: 1 against 2.
TEST_F(LockMonitorTest, RecordSetsTheLastEventAndAlwaysCounts) {
    auto monitor = LockMonitor::create(events);
    NotificationCounter counter(*monitor);
    monitor->record(K::willSleep);
    monitor->record(K::willSleep);
    EXPECT_EQ(monitor->lastEvent().get(), K::willSleep);
    EXPECT_EQ(monitor->eventCount().get(), 2);
    EXPECT_FALSE(monitor->isSleeping().get());  // recording alone touches no flag
    EXPECT_EQ(counter.counts(), (std::map<std::string, int>{{"lastEvent", 1}, {"eventCount", 2}}));
}

// The tokens are copied out before the monitor goes. Every copy being inactive afterwards shows
// that destruction ends the subscriptions themselves, not just the monitor's list of tokens.
TEST_F(LockMonitorTest, DropsEverySubscriptionWhenDestroyedEvenWhileSomeoneHoldsTheTokens) {
    auto monitor = startedMonitor();
    std::vector<LockMonitor::ObserverToken> held = monitor->workspaceObservers().get();
    monitor.reset();
    for (SessionEvent event : {E::screenLocked, E::screenUnlocked, E::screensaverStopped, E::willSleep,
                               E::screensWoke, E::didWake}) {
        EXPECT_EQ(events.liveSubscriptions(event), 0u) << sessionEventName(event);
    }
    for (const auto& token : held) EXPECT_FALSE(token->isActive());
}

// The delivery is already queued as a UI task when the monitor is destroyed. Running it reports
// one task and must do nothing further.
TEST_F(LockMonitorTest, ANotificationQueuedBeforeTheMonitorWentIsDroppedQuietly) {
    auto monitor = startedMonitor();
    events.deliver(E::screenLocked);
    monitor.reset();
    EXPECT_EQ(env.runtime.ui.runUntilIdle(), 1u);  // the delivery ran and found nobody
}

// Session events that keep every handler and can call it after its
// subscription ended, like a notification already on its way.
class RetainingSessionEvents final : public SessionEvents {
public:
    // The returned Subscription does nothing when it ends, so every handler stays callable after
    // the monitor is gone. Calling one runs it at once, without the UI queue.
    Subscription subscribe(SessionEvent, std::function<void()> handler) override {
        handlers.push_back(std::move(handler));
        return Subscription([] {});
    }
    std::vector<std::function<void()>> handlers;

private:
    // The session query always answers not locked.
    bool doIsScreenLocked() override { return false; }
};

// Handler 0 is the screenLocked one, following the subscription order checked earlier. The expired
// weak pointer proves the six handlers keep no strong reference. Calling them afterwards must be
// harmless.
TEST_F(LockMonitorTest, HandlersHoldTheMonitorWeakly) {
    RetainingSessionEvents retaining;
    auto monitor = LockMonitor::create(retaining);
    monitor->startObserving();
    ASSERT_EQ(retaining.handlers.size(), 6u);
    std::weak_ptr<LockMonitor> weak = monitor;

    retaining.handlers[0]();  // a lock reaches the live monitor
    EXPECT_TRUE(monitor->isScreenLocked().get());

    monitor.reset();
    EXPECT_TRUE(weak.expired());  // the handlers did not keep it alive
    for (auto& handler : retaining.handlers) handler();  // and do nothing now
}

// The observed lock flag is not seeded from the session, so it stays false until an event arrives.
// Only sessionScreenIsLocked asks the session directly.
TEST_F(LockMonitorTest, RightAfterCreationOverALockedScreenOnlyTheSessionQueryKnows) {
    events.setScreenLocked(true);
    auto monitor = startedMonitor();
    env.runtime.ui.runUntilIdle();
    EXPECT_FALSE(monitor->isScreenLocked().get());
    EXPECT_TRUE(monitor->sessionScreenIsLocked());
    EXPECT_EQ(monitor->eventCount().get(), 0);
}

struct QueryCase {
    const char* name;
    bool locked;
    bool throws;
    bool expected;
};

// In queryFails the session reports locked, but the query throws, so the expected answer is false.
const QueryCase queryCases[] = {
    {"locked", true, false, true},
    {"unlocked", false, false, false},
    {"queryFails", true, true, false},
};

class LockMonitorQueryTest : public LockMonitorTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(LockMonitorQueryTest, AnswersWhatTheSessionSaysAndFalseOnAnyDoubt) {
    const QueryCase& c = GetParam();
    events.setScreenLocked(c.locked);
    events.setQueryThrows(c.throws);
    EXPECT_EQ(LockMonitor::create(events)->sessionScreenIsLocked(), c.expected) << "monitor";
    // The free function and the monitor's method must give the same answer for every case.
    EXPECT_EQ(askSessionScreenIsLocked(events), c.expected) << "session";
}

INSTANTIATE_TEST_SUITE_P(Table, LockMonitorQueryTest, ::testing::ValuesIn(queryCases),
                         [](const ::testing::TestParamInfo<QueryCase>& info) { return info.param.name; });

// Empty platform services are installed for this scope. The monitor still answers through the
// session events it was created with, asking exactly once.
TEST_F(LockMonitorTest, TheSessionQueryAsksTheMonitorsOwnSessionNotTheInstalledServices) {
    events.setScreenLocked(true);
    auto monitor = LockMonitor::create(events);
    ScopedPlatformServices none(PlatformServices{});
    EXPECT_TRUE(monitor->sessionScreenIsLocked());
    EXPECT_EQ(events.queries(), 1u);
}

// One query from another thread and one from this thread give 2 queries, and the second follows
// the changed state. The answer is asked for each time, never cached.
TEST_F(LockMonitorTest, TheSessionQueryAsksEachTimeAndWorksFromAnotherThread) {
    events.setScreenLocked(true);
    bool answer = false;
    auto monitor = LockMonitor::create(events);
    std::thread typing([&] { answer = monitor->sessionScreenIsLocked(); });
    typing.join();
    EXPECT_TRUE(answer);
    events.setScreenLocked(false);
    EXPECT_FALSE(monitor->sessionScreenIsLocked());
    EXPECT_EQ(events.queries(), 2u);
}

}  // namespace
}  // namespace orvanta
