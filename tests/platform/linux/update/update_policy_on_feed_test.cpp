// The application's update wiring on the real feed updater: UpdaterController
// with its policy and presentation delegates over FeedUpdateFramework and a
// loopback feed. Checks started by the user or by the schedule are refused
// while a scan runs or the screen is locked, and an offer that arrives while
// the screen is locked is logged without bringing Orvanta forward.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "loopback_http_server.h"
#include "menubar/updater_controller.h"
#include "platform/linux/update/feed_update_framework.h"
#include "recording_update_parts.h"
#include "support/fakes/fake_app_activation.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::Events;
using testing::FakeAppActivation;
using testing::LoopbackHttpServer;
using testing::pumpQtEventsUntil;
using testing::RecordingAlerts;
using Lines = std::vector<std::string>;

// One release, version 1.3.0 shown as 1.3, with only a link for its download address. It is newer
// than the 1.2.0 that the fixture's settings give as the current version.
const std::string oneReleaseFeed = R"(<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel><item>
  <sparkle:version>1.3.0</sparkle:version><sparkle:shortVersionString>1.3</sparkle:shortVersionString>
  <link>https://orvanta.org/download</link>
</item></channel></rss>)";

class UpdatePolicyOnFeedTest : protected testing::TestEnvironment, public ::testing::Test {
protected:
    UpdatePolicyOnFeedTest() {
        // The route is registered before the feed address is stored, so any check from here on
        // finds the feed.
        server.serve("/appcast.xml", 200, oneReleaseFeed);
        appInfo.feed = server.address("/appcast.xml");
        // The probe reads both fields on every call, so a test can lock the screen or start a scan
        // after the controller has been built.
        UnlockFlowProbe probe{.sessionScreenIsLocked = [this] { return screenLocked; },
                              .coordinatorIsScanning = [this] { return scanning; }};
        // The controller calls this factory with its own policy and presentation delegates. The
        // alerts remain the test's recording ones, so every box the updater would show becomes an
        // event.
        UpdateFrameworkFactory makeFeedUpdater = [this](UpdaterDelegate& policy, UpdateUserDriverDelegate& presentation) {
            FeedUpdaterSettings settings;
            settings.feedAddress = *appInfo.feed;
            settings.currentVersion = "1.2.0";
            settings.currentDisplayVersion = "1.2";
            return std::make_unique<FeedUpdateFramework>(settings, policy, presentation, alerts);
        };
        updater = UpdaterController::create(makeFeedUpdater, probe, activation);
        // Draining the UI queue after start lets the start's log line and the menu's availability
        // settle before each test begins.
        updater->start();
        runtime.ui.runUntilIdle();
    }

    // The menu item becomes available again only once a check has finished, so waiting for it
    // marks the end of a check. Each poll drains the fake UI queue as well as Qt's events.
    bool checkEnds() {
        return pumpQtEventsUntil([&] {
            runtime.ui.runUntilIdle();
            return updater->canCheckForUpdates().get();
        });
    }

    LoopbackHttpServer server;
    Events events;
    RecordingAlerts alerts{events};
    FakeAppActivation activation;
    bool screenLocked = false;
    bool scanning = false;
    std::shared_ptr<UpdaterController> updater;
};

TEST_F(UpdatePolicyOnFeedTest, TheStartIsLoggedWithTheFeedAndTheMenuItemBecomesAvailable) {
    EXPECT_EQ(log.messages(), Lines{"updater started: feed=" + *appInfo.feed + " autoCheck=true"});
    EXPECT_TRUE(updater->canCheckForUpdates().get());
}

TEST_F(UpdatePolicyOnFeedTest, AUserCheckDuringATestScanIsRefusedWithTheBusyText) {
    // The refusal happens inside checkForUpdates itself: the failure event, its reason and the log
    // line are already present without pumping any events.
    scanning = true;
    updater->controller().checkForUpdates();

    EXPECT_EQ(events, Events{"failed"});
    EXPECT_EQ(alerts.lastFailure, "잠금 해제가 진행 중이라 업데이트 확인을 미룹니다.");
    EXPECT_EQ(activation.activations, 0) << "not brought forward during a scan";
    EXPECT_EQ(log.messages(), (Lines{"updater started: feed=" + *appInfo.feed + " autoCheck=true",
                                     "updater: check deferred (locked or scanning)"}));
    // One pass of events gives a request that was sent the chance to arrive, so an empty list
    // means no request was made.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdatePolicyOnFeedTest, AnAutomaticCheckAtTheSameMomentIsRefusedTheSameWay) {
    scanning = true;
    // Advancing the fake clock by a minute fires the scheduled check. It is refused without
    // showing anything and adds one log line after the start line.
    runtime.ui.advance(1min);

    EXPECT_TRUE(events.empty()) << "an automatic check shows nothing";
    EXPECT_EQ(log.messages().back(), "updater: check deferred (locked or scanning)");
    EXPECT_EQ(log.messages().size(), 2u);
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdatePolicyOnFeedTest, AnOfferThatArrivesWhileTheScreenIsLockedIsLoggedWithoutActivation) {
    // Holding keeps the feed request unanswered, so the screen can lock while the check is in
    // flight.
    server.hold();
    runtime.ui.advance(1min);  // the automatic check goes out while the screen is unlocked
    ASSERT_TRUE(pumpQtEventsUntil([&] { return server.requests().size() == 1; }));
    screenLocked = true;
    // Releasing answers the held request, so the offer arrives after the screen has been locked.
    server.release();
    ASSERT_TRUE(checkEnds());

    // The offer still reaches the alerts and the log, but the application is not brought forward.
    EXPECT_EQ(activation.activations, 0);
    EXPECT_EQ(events, Events{"offer 1.3 (1.3.0) https://orvanta.org/download current 1.2"});
    EXPECT_EQ(log.messages().back(), "updater: update available 1.3 (1.3.0) userInitiated=false");
}

TEST_F(UpdatePolicyOnFeedTest, AnIdleUserCheckBringsOrvantaForwardBeforeTheOffer) {
    updater->controller().checkForUpdates();
    runtime.ui.runUntilIdle();
    // The menu item stays unavailable while the user's check is under way.
    EXPECT_FALSE(updater->canCheckForUpdates().get()) << "the menu item waits for the check";
    ASSERT_TRUE(checkEnds());

    // With the screen unlocked and no scan, a user check brings the application forward exactly
    // once.
    EXPECT_EQ(activation.activations, 1);
    EXPECT_EQ(events, Events{"offer 1.3 (1.3.0) https://orvanta.org/download current 1.2"});
    EXPECT_EQ(log.messages().back(), "updater: update available 1.3 (1.3.0) userInitiated=true");
}

}  // namespace
}  // namespace orvanta
