// UpdaterController on a fake framework: made not started with the policy
// and presentation delegates, its can-check mirror one user-interface turn
// behind the framework (from any thread), and the start with its log line.
#include "menubar/updater_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/fakes/fake_app_activation.h"
#include "support/fakes/fake_update_framework.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

using testing::FakeAppActivation;
using testing::FakeUpdateFramework;
using Lines = std::vector<std::string>;

// Builds the controller on a fake framework. The factory stores the fake it makes in framework, so
// that pointer is set only once makeUpdater has run.
class UpdaterControllerTest : protected testing::TestEnvironment, public ::testing::Test {
protected:
    std::shared_ptr<UpdaterController> makeUpdater() {
        // The factory writes the fake it creates into the fixture's framework pointer.
        return UpdaterController::create(FakeUpdateFramework::factory(framework), probe(), activation);
    }
    UnlockFlowProbe probe() {
        // The lambdas read the fixture's flags each time they are called, so tests steer busyness
        // by assigning screenLocked and scanning.
        return {.sessionScreenIsLocked = [this] { return screenLocked; },
                .coordinatorIsScanning = [this] { return scanning; }};
    }

    FakeAppActivation activation;
    bool screenLocked = false;
    bool scanning = false;
    FakeUpdateFramework* framework = nullptr;
};

TEST_F(UpdaterControllerTest, TheFrameworkIsMadeNotStartedWithTheTwoDelegates) {
    auto updater = makeUpdater();
    ASSERT_NE(framework, nullptr);
    // controller() returns the very framework the factory made, so the user's actions reach the
    // fake directly.
    EXPECT_EQ(&updater->controller(), framework);
    EXPECT_EQ(framework->starts, 0);
    // The mirror reads false before any turn has run, whatever the framework holds.
    EXPECT_FALSE(updater->canCheckForUpdates().get());

    // The framework's questions reach the update policy and the presentation.
    scanning = true;
    // While scanning, the policy delegate refuses with Busy and the presentation delegate skips
    // activation. Once scanning is cleared, the next alert activates once. Only the refusal writes
    // a log line.
    EXPECT_THROW(framework->policy->allowsCheck(), UpdatePolicyDelegate::Busy);
    EXPECT_FALSE(framework->policy->wantsPermissionPrompt());
    framework->presentation->prepareForAlert();
    EXPECT_EQ(activation.activations, 0);
    scanning = false;
    framework->presentation->prepareForAlert();
    EXPECT_EQ(activation.activations, 1);
    EXPECT_EQ(log.messages(), Lines{"updater: check deferred (locked or scanning)"});
}

TEST_F(UpdaterControllerTest, TheCanCheckFlagIsMirroredOneTurnBehind) {
    auto updater = makeUpdater();
    int notifications = 0;
    Subscription s = updater->canCheckForUpdates().subscribe([&] { ++notifications; });

    // The first turn hands over the framework's initial reading, false. That matches the mirror,
    // so no subscriber is notified.
    runtime.ui.runUntilIdle();  // the initial reading: false, no change
    EXPECT_FALSE(updater->canCheckForUpdates().get());
    EXPECT_EQ(notifications, 0);

    framework->setCanCheck(true);
    EXPECT_FALSE(updater->canCheckForUpdates().get()) << "not before the next turn";
    runtime.ui.runUntilIdle();
    EXPECT_TRUE(updater->canCheckForUpdates().get());
    EXPECT_EQ(notifications, 1);

    // Two changes in one turn are handed over separately and in order. Each one changes the
    // mirror, giving two more notifications even though the final value equals the starting one.
    framework->setCanCheck(false);
    framework->setCanCheck(true);
    runtime.ui.runUntilIdle();
    EXPECT_TRUE(updater->canCheckForUpdates().get());
    EXPECT_EQ(notifications, 3) << "each reading is handed over in order: false, then true";
}

TEST_F(UpdaterControllerTest, TheInitialValueIsReadAtCreation) {
    FakeUpdateFramework* made = nullptr;
    UpdateFrameworkFactory alreadyCheckable = [&made](UpdaterDelegate& policy, UpdateUserDriverDelegate& presentation) {
        auto fake = std::make_unique<FakeUpdateFramework>(policy, presentation);
        // Set before create, so the value create reads is true. The mirror still shows false until
        // a turn runs.
        fake->setCanCheck(true);
        made = fake.get();
        return std::unique_ptr<UpdateFramework>(std::move(fake));
    };
    auto updater = UpdaterController::create(alreadyCheckable, probe(), activation);
    EXPECT_FALSE(updater->canCheckForUpdates().get());
    runtime.ui.runUntilIdle();
    EXPECT_TRUE(updater->canCheckForUpdates().get());
}

TEST_F(UpdaterControllerTest, AChangeOnAnotherThreadReachesTheMirrorOnTheUserInterfaceThread) {
    auto updater = makeUpdater();
    runtime.ui.runUntilIdle();
    // The change comes from a thread that is not the user-interface thread. The mirror updates
    // only when the user-interface runtime runs the handed-over task.
    std::thread other([&] { framework->setCanCheck(true); });
    other.join();
    EXPECT_FALSE(updater->canCheckForUpdates().get());
    runtime.ui.runUntilIdle();
    EXPECT_TRUE(updater->canCheckForUpdates().get());
}

TEST_F(UpdaterControllerTest, AHandOverThatArrivesAfterTheControllerIsGoneDoesNothing) {
    auto updater = makeUpdater();
    framework->setCanCheck(true);
    // Destroys the controller while a hand-over is still queued. Running the queue afterwards must
    // not reach the destroyed controller.
    updater.reset();
    EXPECT_NO_FATAL_FAILURE(runtime.ui.runUntilIdle());
}

TEST_F(UpdaterControllerTest, StartStartsTheFrameworkThenLogsTheFeedAndTheAutomaticSetting) {
    appInfo.feed = "https://updates.orvanta.org/appcast.xml";
    auto updater = makeUpdater();
    framework->automaticChecks = false;
    // onStart runs inside start(), so the log is still empty there. automaticChecks is already
    // true by the time the line is written, which shows the setting is read after the framework
    // starts.
    framework->onStart = [&] {
        EXPECT_TRUE(log.messages().empty()) << "the line follows the start";
        framework->automaticChecks = true;  // the setting is read after starting
    };

    updater->start();

    EXPECT_EQ(framework->starts, 1);
    EXPECT_EQ(log.messages(), Lines{"updater started: feed=https://updates.orvanta.org/appcast.xml autoCheck=true"});
}

TEST_F(UpdaterControllerTest, WithoutAFeedAddressTheLineShowsADash) {
    // With no feed, the log line shows a dash in the feed's place.
    appInfo.feed.reset();
    auto updater = makeUpdater();
    framework->automaticChecks = false;
    updater->start();
    EXPECT_EQ(log.messages(), Lines{"updater started: feed=- autoCheck=false"});
}

TEST_F(UpdaterControllerTest, TheUsersCheckGoesStraightToTheFramework) {
    auto updater = makeUpdater();
    // The call goes to the framework returned by controller(), and the fake counts exactly one
    // user check.
    updater->controller().checkForUpdates();
    EXPECT_EQ(framework->userChecks, 1);
}

}  // namespace
}  // namespace orvanta
