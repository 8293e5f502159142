// NotificationHub: synchronous delivery on the posting thread, by name.
#include <gtest/gtest.h>

#include <thread>

#include "runtime/notification_hub.h"

namespace orvanta {
namespace {

// Delivery happens inside `post`, on the posting thread, and only to observers of the posted name.
// Resetting the subscription stops delivery.
TEST(NotificationHubTest, ObserversRunSynchronouslyOnThePostingThread) {
    NotificationHub hub;
    std::thread::id observedOn;
    int calls = 0;
    auto sub = hub.observe("A.didChange", [&] {
        ++calls;
        observedOn = std::this_thread::get_id();
    });
    std::thread::id poster;
    std::thread([&] {
        poster = std::this_thread::get_id();
        hub.post("A.didChange");
        EXPECT_EQ(calls, 1);  // already delivered when post returns
    }).join();
    EXPECT_EQ(observedOn, poster);
    // Posting a different name does not reach the "A.didChange" observer.
    hub.post("B.didChange");
    EXPECT_EQ(calls, 1);
    // After the reset, posting the same name again reaches no one.
    sub.reset();
    hub.post("A.didChange");
    EXPECT_EQ(calls, 1);
}

// Both calls return the same object.
TEST(NotificationHubTest, TheProcessWideHubIsOneInstance) { EXPECT_EQ(&notificationHub(), &notificationHub()); }

}  // namespace
}  // namespace orvanta
