// The enrollment window on the real unlock coordinator, as the application
// hands it over: a test scan running when the window opens is cancelled and
// the enrollment takes the coordinator's camera; the coordinator's
// isEnrolling follows the window; a coordinator without a pipeline stops the
// enrollment at its start check.
#include "enrollment_window_fixture.h"

#include <limits>

#include "support/fakes/fake_model_runtime.h"
#include "ui/enrollment/coordinator_enrollment_host.h"
#include "unlock/unlock_coordinator.h"

namespace orvanta::testing {
namespace {

// The model runtime returns 128 floats of 0.5 as "embedding", so every frame the pipeline analyses
// yields a usable identity.
class EnrollmentCoordinatorTest : public EnrollmentWindowTest {
protected:
    EnrollmentCoordinatorTest() { modelRuntime.outputs = {{"embedding", std::vector<float>(128, 0.5f)}}; }
    ~EnrollmentCoordinatorTest() override {
        // The view goes first, because its host holds the coordinator. The UI queue then runs the
        // work their teardown posted, before the fixture's runtime discards what is left.
        view.reset();
        coordinator.reset();
        runtime.ui.runUntilIdle();
    }

    // The coordinator is built on the fixture's fakes. Running both queues lets the work posted at
    // creation finish, so `pipeline()` is settled (set, or empty after a load failure) before the
    // view exists.
    void makeCoordinator() {
        coordinator = UnlockCoordinator::create(sessionEvents, capture, modelRuntime, accessibility, &keyboard, faceAnalyzer);
        runtime.background.runAll();
        runtime.ui.runUntilIdle();
        // The host passes the shared coordinator to the view. The callback counts each dismissal
        // in `dismissed`.
        view = std::make_unique<EnrollmentView>(std::make_shared<CoordinatorEnrollmentHost>(coordinator), session,
                                                haptics, [this] { ++dismissed; });
    }
    CameraManager& coordinatorCamera() { return coordinator->camera(); }

    FakeModelRuntime modelRuntime;
    std::shared_ptr<UnlockCoordinator> coordinator;
};

TEST_F(EnrollmentCoordinatorTest, OpeningCancelsTheTestScanAndTakesTheCamera) {
    openSession();
    makeCoordinator();
    ASSERT_TRUE(coordinator->pipeline().get());
    coordinator->startScan(false);
    settle();
    ASSERT_TRUE(coordinator->isScanning().get());
    const std::int64_t scanGeneration = coordinator->scanGeneration().get();
    // While the test scan runs, the camera's owner token is the scan's generation.
    ASSERT_EQ(coordinatorCamera().ownerToken().get(), scanGeneration);

    view->show();
    settle();
    EXPECT_FALSE(coordinator->isScanning().get());
    // Cancelling the scan moves the generation past the value it had while the scan ran.
    EXPECT_GT(coordinator->scanGeneration().get(), scanGeneration);
    EXPECT_TRUE(coordinator->isEnrolling().get());
    EXPECT_TRUE(coordinatorCamera().isRunning().get());
    EXPECT_EQ(coordinatorCamera().ownerToken().get(), view->controller()->cameraOwner().get());
    EXPECT_LT(*coordinatorCamera().ownerToken().get(), 0) << "the enrollment's token, not a scan's";
    EXPECT_EQ(view->errorText(), QString());

    view->hide();
    settle();
    EXPECT_FALSE(coordinator->isEnrolling().get());
    EXPECT_FALSE(coordinatorCamera().isRunning().get());
}

TEST_F(EnrollmentCoordinatorTest, ACoordinatorWithoutAPipelineStopsTheStart) {
    openSession();
    // A failing model load leaves the coordinator without a pipeline.
    modelRuntime.loadFailure = "the model file is damaged";
    makeCoordinator();
    ASSERT_FALSE(coordinator->pipeline().get());
    view->show();
    settle();
    EXPECT_EQ(view->errorText(), QString::fromUtf8(EnrollmentView::noPipelineText));
    EXPECT_FALSE(coordinatorCamera().isRunning().get());
    // The start check reports its error and leaves the camera off, but the coordinator still
    // counts as enrolling while the window is shown.
    EXPECT_TRUE(coordinator->isEnrolling().get());
}

TEST_F(EnrollmentCoordinatorTest, FinishStoresWithTheCoordinatorsPipeline) {
    openSession();
    makeCoordinator();
    view->show();
    settle();
    view->start();
    // Both passes must finish, with `continueToSecondPass` between them, before `finish` is
    // called.
    completePass();
    view->controller()->continueToSecondPass();
    completePass();
    view->finish();
    EXPECT_EQ(dismissed, 1);
    // Finishing stores exactly one identity in the shared store, computed with the coordinator's
    // pipeline.
    ASSERT_EQ(FaceEnrollmentStore::shared()->identities().get().size(), 1u);
    EXPECT_TRUE(coordinator->hasEnrollmentForCurrentModel());
    EXPECT_FALSE(coordinatorCamera().isRunning().get());
}

}  // namespace
}  // namespace orvanta::testing
