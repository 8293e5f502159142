// Observable notify rules and the one-shot observation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <thread>

#include "runtime/observable.h"
#include "support/test_runtime.h"

namespace orvanta {
namespace {

// `set` notifies only when the value differs. `setNotifyingAlways` notifies even for an equal
// value. `setSilently` stores the value without notifying.
TEST(ObservableTest, SetNotifiesOnlyWhenTheValueChanges) {
    Observable<int> value{1};
    int calls = 0;
    auto sub = value.subscribe([&] { ++calls; });
    value.set(1);
    EXPECT_EQ(calls, 0);
    value.set(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(value.get(), 2);
    value.setNotifyingAlways(2);
    EXPECT_EQ(calls, 2);
    value.setSilently(3);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(value.get(), 3);
}

// NaN compares unequal to itself, so setting NaN over NaN notifies, and the same holds inside an
// `optional<float>`.
TEST(ObservableTest, NaNAlwaysCountsAsAChange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Observable<double> value{nan};
    int calls = 0;
    auto sub = value.subscribe([&] { ++calls; });
    value.set(nan);
    EXPECT_EQ(calls, 1);
    Observable<std::optional<float>> optionalValue{std::optional<float>(std::nanf(""))};
    auto sub2 = optionalValue.subscribe([&] { ++calls; });
    optionalValue.set(std::nanf(""));
    EXPECT_EQ(calls, 2);
    // NaN to `nullopt` is a change (3); `nullopt` over `nullopt` compares equal, so the count
    // stays at 3.
    optionalValue.set(std::nullopt);
    optionalValue.set(std::nullopt);
    EXPECT_EQ(calls, 3);
}

// Has no `operator==`, so the observable cannot tell equal values apart.
struct NoEquality {
    int payload;
};

TEST(ObservableTest, AValueWithoutEqualityNotifiesOnEverySet) {
    Observable<NoEquality> value;
    int calls = 0;
    auto sub = value.subscribe([&] { ++calls; });
    value.set({1});
    value.set({1});
    EXPECT_EQ(calls, 2);
}

// A subscription ends both when it goes out of scope and when it is reset.
TEST(ObservableTest, ASubscriptionStopsWhenDestroyedOrReset) {
    Observable<int> value{0};
    int calls = 0;
    {
        auto sub = value.subscribe([&] { ++calls; });
        value.set(1);
    }
    value.set(2);
    EXPECT_EQ(calls, 1);
    auto sub = value.subscribe([&] { ++calls; });
    sub.reset();
    value.set(3);
    EXPECT_EQ(calls, 1);
}

// The first observer resets the second subscription during a notification; the second observer is
// then not called for that change.
TEST(ObservableTest, AnObserverMayUnsubscribeAnotherDuringNotification) {
    Observable<int> value{0};
    int first = 0;
    int second = 0;
    Subscription secondSub;
    auto firstSub = value.subscribe([&] {
        ++first;
        secondSub.reset();
    });
    secondSub = value.subscribe([&] { ++second; });
    value.set(1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

// Resetting a subscription after its observable has been destroyed must still be allowed.
TEST(ObservableTest, ASubscriptionMayOutliveItsObservable) {
    Subscription sub;
    {
        Observable<int> value{0};
        sub = value.subscribe([] {});
    }
    sub.reset();  // must not touch freed memory
    SUCCEED();
}

// One watch spans two observables and fires on the first real change of either, then never again.
TEST(ObserveOnceTest, FiresOnceAtTheFirstChangeOfAnyObservable) {
    Observable<bool> locked{false};
    Observable<int> count{0};
    int fired = 0;
    auto watch = observeOnce({&locked, &count}, [&] { ++fired; });
    count.set(0);  // no change
    EXPECT_EQ(fired, 0);
    count.set(1);
    EXPECT_EQ(fired, 1);
    // The watch has already fired, so later changes do not call the handler.
    locked.set(true);
    count.set(2);
    EXPECT_EQ(fired, 1);
}

TEST(ObserveOnceTest, ReRegisteringInsideTheHandlerWatchesTheNextChange) {
    Observable<int> count{0};
    int fired = 0;
    Subscription watch;
    // Held in a `std::function` so the handler can call `arm` again, replacing `watch` from inside
    // its own handler.
    std::function<void()> arm = [&] {
        watch = observeOnce({&count}, [&] {
            ++fired;
            arm();
        });
    };
    arm();
    count.set(1);
    count.set(2);
    count.set(3);
    EXPECT_EQ(fired, 3);
}

// Resetting the watch before any change means no change ever reaches the handler.
TEST(ObserveOnceTest, CancellingTheWatchBeforeAnyChangeMeansItNeverFires) {
    Observable<int> count{0};
    int fired = 0;
    auto watch = observeOnce({&count}, [&] { ++fired; });
    watch.reset();
    count.set(1);
    EXPECT_EQ(fired, 0);
}

class ObservableThreadTest : public ::testing::Test {
protected:
    // Skipped in builds without thread checks. The "threadsafe" death-test style runs each death
    // test in a freshly started process, which suits a test that spawns threads.
    void SetUp() override {
        if (!threadChecksEnabled) GTEST_SKIP() << "built without ORVANTA_THREAD_CHECKS";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    testing::TestRuntime runtime;  // makes this thread the user-interface thread
};

TEST_F(ObservableThreadTest, TheUserInterfaceThreadMaySetSubscribeAndBeNotified) {
    Observable<int> value{0};
    int calls = 0;
    auto sub = value.subscribe([&] { ++calls; });
    value.set(1);
    value.setNotifyingAlways(1);
    value.setSilently(2);
    EXPECT_EQ(calls, 2);
}

// Each setter, when called from a thread other than the one that set up `runtime`, aborts with a
// message naming that setter.
TEST_F(ObservableThreadTest, SettingFromAnotherThreadAborts) {
    Observable<int> value{0};
    EXPECT_DEATH(std::thread([&] { value.set(1); }).join(), "Observable::set called off the user-interface thread");
    EXPECT_DEATH(std::thread([&] { value.setNotifyingAlways(1); }).join(),
                 "Observable::setNotifyingAlways called off the user-interface thread");
    EXPECT_DEATH(std::thread([&] { value.setSilently(1); }).join(),
                 "Observable::setSilently called off the user-interface thread");
}

TEST_F(ObservableThreadTest, SubscribingFromAnotherThreadAborts) {
    Observable<int> value{0};
    EXPECT_DEATH(std::thread([&] { auto sub = value.subscribe([] {}); }).join(),
                 "Observable::subscribe called off the user-interface thread");
}

// Reaches notify() without going through a setter's own check.
class NotifyingFromAnywhere : public ObservableBase {
public:
    // Calls the protected `notify()` directly, so the check inside `notify` itself is what fires.
    void fire() const { notify(); }
};

TEST_F(ObservableThreadTest, NotifyingFromAnotherThreadAborts) {
    NotifyingFromAnywhere observable;
    EXPECT_DEATH(std::thread([&] { observable.fire(); }).join(),
                 "Observable::notify called off the user-interface thread");
}

// With no main executor installed, a set from another thread is allowed. The executor is
// reinstalled afterwards so the fixture's runtime is whole again for the rest of the test.
TEST_F(ObservableThreadTest, BeforeAnExecutorIsInstalledAnyThreadMaySet) {
    installMainExecutor(nullptr);
    Observable<int> value{0};
    std::thread([&] { value.set(1); }).join();
    installMainExecutor(&runtime.ui);
    EXPECT_EQ(value.get(), 1);
}

}  // namespace
}  // namespace orvanta
