// FeedUpdateFramework against a feed served on 127.0.0.1 by the test (and a
// file:// feed): what each check shows and in what order, the policy asked
// before every check, the can-check flag, the schedule of automatic checks on
// virtual time, and the question about automatic checks.
#include "platform/linux/update/feed_update_framework.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <memory>
#include <string>

#include "loopback_http_server.h"
#include "recording_update_parts.h"
#include "support/temporary_directory.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::Events;
using testing::LoopbackHttpServer;
using testing::pumpQtEventsUntil;
using testing::RecordingAlerts;
using testing::RecordingPolicy;
using testing::RecordingPresentation;
using testing::TemporaryDirectory;

// Builds a feed of two items: the one offered, with the given version, display version and
// enclosure, and an older 0.0.9 item with no display version; every expected event names the
// first, so the older one is never chosen.
std::string feedOffering(const std::string& version, const std::string& display, const std::string& address) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <item>
      <sparkle:version>)" + version + R"(</sparkle:version>
      <sparkle:shortVersionString>)" + display + R"(</sparkle:shortVersionString>
      <enclosure url=")" + address + R"(" length="0"/>
    </item>
    <item>
      <sparkle:version>0.0.9</sparkle:version>
      <enclosure url="https://orvanta.org/old.tar.gz"/>
    </item>
  </channel>
</rss>
)";
}

// This address is never fetched, and it appears only in the text of the expected offer.
const std::string download = "https://orvanta.org/orvanta-1.3.0.tar.gz";

// TestEnvironment supplies runtime, whose ui clock is virtual and moves only through advance,
// while the HTTP traffic itself still runs in real time on Qt events.
class FeedUpdateFrameworkTest : protected testing::TestEnvironment, public ::testing::Test {
protected:
    // Every test starts with a feed offering 1.3.0, and a test can replace it with serve.
    FeedUpdateFrameworkTest() { server.serve("/appcast.xml", 200, feedOffering("1.3.0", "1.3", download)); }

    // All frameworks in a test share the same recorders, so their events land in one log until it
    // is cleared.
    std::unique_ptr<FeedUpdateFramework> makeFramework(FeedUpdaterSettings changes) {
        return std::make_unique<FeedUpdateFramework>(std::move(changes), policy, presentation, alerts);
    }
    // At 1.2.0 the current version is older than the served 1.3.0, so a check with these settings
    // finds an update.
    FeedUpdaterSettings settings() const {
        FeedUpdaterSettings s;
        s.feedAddress = server.address("/appcast.xml");
        s.currentVersion = "1.2.0";
        s.currentDisplayVersion = "1.2";
        return s;
    }
    // Waits (in real time) until the check that runs has ended.
    bool checkEnds(FeedUpdateFramework& framework) {
        // The flag turns true again once the check has ended, and this returns false if that takes
        // longer than the real-time timeout.
        return pumpQtEventsUntil([&] { return framework.canCheckForUpdates(); });
    }

    LoopbackHttpServer server;
    // Events is the single ordered log that the policy, presentation and alerts all append to.
    Events events;
    RecordingPolicy policy{events};
    RecordingPresentation presentation{events};
    RecordingAlerts alerts{events};
};

TEST_F(FeedUpdateFrameworkTest, AUserCheckThatFindsANewerVersionOffersItsDownload) {
    auto framework = makeFramework(settings());
    framework->startUpdater();
    int flagChanges = 0;
    // The subscription stays alive for the whole test, and the flag goes false when the check
    // starts and true when it ends, which is two changes.
    Subscription s = framework->observeCanCheckForUpdates([&] { ++flagChanges; });
    // Cleared after the start so that only the check's own events are compared.
    events.clear();

    framework->checkForUpdates();
    EXPECT_FALSE(framework->canCheckForUpdates()) << "no second check while one runs";
    ASSERT_TRUE(checkEnds(*framework));

    EXPECT_EQ(server.requests(), std::vector<std::string>{"/appcast.xml"});
    EXPECT_EQ(flagChanges, 2);
    // The policy is asked first, then the offer is prepared and shown; "1.3 (1.3.0)" is the
    // display version followed by the version, and "current 1.2" is the current display version.
    EXPECT_EQ(events, (Events{"allowsCheck", "prepareForUpdateOffer 1.3 (1.3.0) user",
                              "offer 1.3 (1.3.0) " + download + " current 1.2"}));
}

TEST_F(FeedUpdateFrameworkTest, AUserCheckThatFindsNothingNewerSaysSo) {
    // An equal version, an equal one with fewer parts, and a newer pre-release (1.4b1 against
    // 1.3.0) all leave nothing newer to offer.
    for (const char* current : {"1.3.0", "1.3", "1.4b1"}) {
        FeedUpdaterSettings s = settings();
        s.currentVersion = current;
        auto framework = makeFramework(s);
        framework->startUpdater();
        events.clear();
        framework->checkForUpdates();
        ASSERT_TRUE(checkEnds(*framework));
        // The up-to-date message names the current display version, not the one in the feed.
        EXPECT_EQ(events, (Events{"allowsCheck", "prepareForAlert", "upToDate 1.2"})) << current;
    }
}

TEST_F(FeedUpdateFrameworkTest, AFailedUserCheckShowsWhy) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string reasonContains;
    };
    // For 404 and 500, the reason text comes from the status line the server sends, and for the
    // last two it comes from parsing the body.
    const Case cases[] = {
        {"missing feed", 404, "", "Not Found"},
        {"server error", 500, "", "Error"},
        {"cut short", 200, "<rss><channel><item>", "not well-formed XML"},
        {"not RSS", 200, "<html><body/></html>", "not RSS"},
    };
    for (const Case& c : cases) {
        // Re-serving replaces the route, so each case's framework fetches only this case's answer.
        server.serve("/appcast.xml", c.status, c.body);
        auto framework = makeFramework(settings());
        framework->startUpdater();
        events.clear();
        framework->checkForUpdates();
        ASSERT_TRUE(checkEnds(*framework)) << c.name;
        EXPECT_EQ(events, (Events{"allowsCheck", "prepareForAlert", "failed"})) << c.name;
        // Only a part of the failure text is checked, so the surrounding wording can change.
        EXPECT_NE(alerts.lastFailure.find(c.reasonContains), std::string::npos) << c.name << ": " << alerts.lastFailure;
    }
}

TEST_F(FeedUpdateFrameworkTest, AFeedLargerThanTheLimitFailsTheCheck) {
    // The 64 KiB padding makes the feed larger than the 16 KiB limit set below, which is 16 × 1024
    // = 16384 bytes, the number in the message.
    server.serve("/appcast.xml", 200, feedOffering("1.3.0", "1.3", download) + std::string(64 * 1024, ' '));
    FeedUpdaterSettings s = settings();
    s.maximumFeedBytes = 16 * 1024;
    auto framework = makeFramework(s);
    framework->startUpdater();
    events.clear();
    framework->checkForUpdates();
    ASSERT_TRUE(checkEnds(*framework));
    EXPECT_EQ(events, (Events{"allowsCheck", "prepareForAlert", "failed"}));
    EXPECT_EQ(alerts.lastFailure, "The update feed is larger than 16384 bytes.");
}

TEST_F(FeedUpdateFrameworkTest, ARefusedCheckAsksNothingOfTheFeed) {
    // The policy's refusal text is shown word for word as the failure.
    policy.refusal = "잠금 해제가 진행 중이라 업데이트 확인을 미룹니다.";
    auto framework = makeFramework(settings());
    framework->startUpdater();
    events.clear();

    framework->checkForUpdates();
    // A refused check never starts, so the flag stays true and all three events are recorded
    // before checkForUpdates returns.
    EXPECT_TRUE(framework->canCheckForUpdates());
    EXPECT_EQ(events, (Events{"allowsCheck", "prepareForAlert", "failed"}));
    EXPECT_EQ(alerts.lastFailure, *policy.refusal);

    events.clear();
    // Reaching one minute on the virtual clock fires the first automatic check with the default
    // settings. The policy refuses it again, and an automatic refusal records nothing beyond being
    // asked.
    runtime.ui.advance(1min);  // the first automatic check: refused, and nothing shows
    EXPECT_EQ(events, Events{"allowsCheck"});

    // One pass of Qt events would let any request that was sent reach the server.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(FeedUpdateFrameworkTest, WithoutAFeedAddressAUserCheckFailsAtOnce) {
    FeedUpdaterSettings s = settings();
    // With no address, the check fails before any request is made, so no events need pumping.
    s.feedAddress.clear();
    auto framework = makeFramework(s);
    framework->startUpdater();
    events.clear();
    framework->checkForUpdates();
    EXPECT_EQ(events, (Events{"allowsCheck", "prepareForAlert", "failed"}));
    EXPECT_EQ(alerts.lastFailure, "This build names no update feed.");
}

// Before startUpdater, the flag is false, a user check does nothing and no automatic check fires
// even after 48 virtual hours.
TEST_F(FeedUpdateFrameworkTest, NothingCanBeCheckedBeforeTheStart) {
    auto framework = makeFramework(settings());
    EXPECT_FALSE(framework->canCheckForUpdates());
    framework->checkForUpdates();
    runtime.ui.advance(48h);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(FeedUpdateFrameworkTest, AutomaticChecksShowOnlyAnOffer) {
    FeedUpdaterSettings s = settings();
    s.firstAutomaticCheckAfter = 1min;
    s.automaticCheckInterval = 24h;
    auto framework = makeFramework(s);
    framework->startUpdater();
    EXPECT_TRUE(framework->automaticallyChecksForUpdates());
    events.clear();

    // At 59 s nothing has run, and the next second reaches the one-minute mark.
    runtime.ui.advance(59s);
    EXPECT_TRUE(events.empty());
    runtime.ui.advance(1s);
    ASSERT_TRUE(checkEnds(*framework));
    // The offer is marked automatic, not user, and is otherwise shown as a user check would show
    // it.
    EXPECT_EQ(events, (Events{"allowsCheck", "prepareForUpdateOffer 1.3 (1.3.0) automatic",
                              "offer 1.3 (1.3.0) " + download + " current 1.2"}));

    // Nothing newer, then a failure: an automatic check shows neither.
    events.clear();
    // Now the feed offers 1.2.0, the same as the current version, so the next check finds nothing
    // newer.
    server.serve("/appcast.xml", 200, feedOffering("1.2.0", "1.2", download));
    runtime.ui.advance(24h);
    ASSERT_TRUE(checkEnds(*framework));
    server.serve("/appcast.xml", 404, "");
    runtime.ui.advance(24h);
    ASSERT_TRUE(checkEnds(*framework));
    // Neither the up-to-date result nor the 404 failure shows anything, so each automatic check
    // leaves only the policy question.
    EXPECT_EQ(events, (Events{"allowsCheck", "allowsCheck"}));
    // Three requests in all, one for each automatic check since the start.
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(FeedUpdateFrameworkTest, AnAutomaticTickWhileACheckRunsIsSkipped) {
    FeedUpdaterSettings s = settings();
    s.firstAutomaticCheckAfter = 1min;
    s.automaticCheckInterval = 2min;
    // With a 10-minute deadline, the held request is not cut off before the tick at three minutes.
    s.checkDeadline = 10min;  // the held check outlasts the next tick
    auto framework = makeFramework(s);
    framework->startUpdater();
    // While held, the server records each request but does not answer it until release.
    server.hold();

    runtime.ui.advance(1min);
    // Advancing the clock only starts the check, so the arrival of the request is waited for in
    // real time.
    ASSERT_TRUE(pumpQtEventsUntil([&] { return server.requests().size() == 1; }));
    // This tick, at three minutes, comes while the first check is still running, so no second
    // request is sent.
    runtime.ui.advance(2min);  // the next tick finds the first check still running
    server.release();
    ASSERT_TRUE(checkEnds(*framework));
    EXPECT_EQ(server.requests().size(), 1u);

    // The following tick, at five minutes, finds no check running and sends the second request.
    runtime.ui.advance(2min);
    ASSERT_TRUE(pumpQtEventsUntil([&] { return server.requests().size() == 2; }));
    ASSERT_TRUE(checkEnds(*framework));
}

// A server that is never silent for long but never done: one byte every 50 ms,
// and the whole feed would take 20 s. The request timeout counts only silence
// (in real time, inside Qt); it is left at its 30 s here, which no stall of a
// busy machine reaches, so that only the deadline can end the check.
TEST_F(FeedUpdateFrameworkTest, ACheckThatTheServerTricklesEndsAtTheDeadline) {
    // 400 bytes at one every 50 ms would take 20 s to arrive in full.
    server.serveTrickling("/appcast.xml", std::string(400, ' '), 50);
    FeedUpdaterSettings s = settings();
    s.automaticallyChecks = false;
    s.requestTimeout = 30s;
    // The 60 s deadline runs on the virtual clock, so advance alone decides when it is reached.
    s.checkDeadline = 60s;
    auto framework = makeFramework(s);
    framework->startUpdater();
    events.clear();

    framework->checkForUpdates();
    // At least 10 bytes having arrived shows the download is under way before virtual time moves.
    ASSERT_TRUE(pumpQtEventsUntil([&] { return server.trickledBytes() >= 10; })) << "the bytes trickle in";
    runtime.ui.advance(59s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(framework->canCheckForUpdates()) << "still within the deadline";

    // The last second reaches 60 s, and the deadline cancels the download.
    runtime.ui.advance(1s);
    ASSERT_TRUE(pumpQtEventsUntil([&] { return framework->canCheckForUpdates(); }));
    // Fewer than 400 bytes shows the transfer was cut off rather than completed.
    EXPECT_LT(server.trickledBytes(), 400u) << "cut off, not finished";
    EXPECT_EQ(events, (Events{"allowsCheck", "prepareForAlert", "failed"}));
    EXPECT_EQ(alerts.lastFailure, "The update check did not finish within 60 seconds.");
    // Automatic checks are off, so a pending timer could only be the deadline of the check that
    // has ended.
    EXPECT_EQ(runtime.ui.pendingTimers(), 0u) << "no deadline left behind";
}

TEST_F(FeedUpdateFrameworkTest, ACheckThatEndsInTimeLeavesNoDeadlineBehind) {
    FeedUpdaterSettings s = settings();
    s.automaticallyChecks = false;
    auto framework = makeFramework(s);
    framework->startUpdater();
    events.clear();
    framework->checkForUpdates();
    ASSERT_TRUE(checkEnds(*framework));
    // A check that ends in time has removed its deadline timer, and with automatic checks off no
    // other timer is pending.
    EXPECT_EQ(runtime.ui.pendingTimers(), 0u);
    // Moving past where a deadline would have been adds no failure after the offer.
    runtime.ui.advance(2min);
    EXPECT_EQ(events, (Events{"allowsCheck", "prepareForUpdateOffer 1.3 (1.3.0) user",
                              "offer 1.3 (1.3.0) " + download + " current 1.2"}));
}

TEST_F(FeedUpdateFrameworkTest, TheDelegateDecidesWhetherTheUserIsAskedAboutAutomaticChecks) {
    {
        auto framework = makeFramework(settings());
        framework->startUpdater();
        // At start the policy is asked whether to prompt; its default answer is no, so the setting
        // stays on and nothing else is recorded.
        EXPECT_EQ(events, Events{"wantsPermissionPrompt"}) << "not asked: the setting stands";
        EXPECT_TRUE(framework->automaticallyChecksForUpdates());
    }
    events.clear();
    // Now the policy asks for the prompt and the user declines, which turns automatic checks off,
    // schedules no timer and sends no request over 48 hours.
    policy.prompt = true;
    alerts.answer = false;
    auto framework = makeFramework(settings());
    framework->startUpdater();
    EXPECT_EQ(events, (Events{"wantsPermissionPrompt", "prepareForAlert", "askToCheckAutomatically"}));
    EXPECT_FALSE(framework->automaticallyChecksForUpdates());
    runtime.ui.advance(48h);
    EXPECT_EQ(runtime.ui.pendingTimers(), 0u);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(FeedUpdateFrameworkTest, AFileFeedIsReadToo) {
    TemporaryDirectory temp;
    testing::writeText(temp.path() / "appcast.xml", feedOffering("2.0.0", "2.0", download));
    FeedUpdaterSettings s = settings();
    s.feedAddress = "file://" + (temp.path() / "appcast.xml").string();
    auto framework = makeFramework(s);
    framework->startUpdater();
    events.clear();
    framework->checkForUpdates();
    ASSERT_TRUE(checkEnds(*framework));
    EXPECT_EQ(events, (Events{"allowsCheck", "prepareForUpdateOffer 2.0 (2.0.0) user",
                              "offer 2.0 (2.0.0) " + download + " current 1.2"}));
}

TEST_F(FeedUpdateFrameworkTest, AFrameworkThatGoesDuringACheckSaysNothingMore) {
    auto framework = makeFramework(settings());
    framework->startUpdater();
    server.hold();
    framework->checkForUpdates();
    ASSERT_TRUE(pumpQtEventsUntil([&] { return server.requests().size() == 1; }));
    events.clear();

    // The framework is destroyed while its request is held, and release then delivers the answer
    // to a check that no longer exists.
    framework.reset();
    server.release();
    // A hundred passes over Qt events give any late reply the chance to reach a recorder.
    for (int turn = 0; turn < 100; ++turn) QCoreApplication::processEvents();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(runtime.ui.pendingTimers(), 0u) << "the automatic check is cancelled with it";
}

}  // namespace
}  // namespace orvanta
