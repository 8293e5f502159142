// The owner of the shared instances ends them while the application still
// runs: the scan indicator hidden, its power activity ended and its window
// (with the pulse it was running) destroyed, the flash's window destroyed,
// the enrolled-face store let go; none of them is made again after that.
#include "app/shared_instances.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "offscreen_application.h"
#include "security/face_enrollment_store.h"
#include "support/scoped_platform_services.h"
#include "support/test_environment.h"
#include "ui/seams/qt_overlay_panel.h"
#include "ui/seams/qt_overlay_panel_factory.h"
#include "unlock/flash_probe.h"
#include "unlock/unlock_hud.h"

namespace orvanta {
namespace {

QWidget* windowOf(const OverlayPanel* panel) {
    return panel ? &dynamic_cast<const QtOverlayPanel&>(*panel).window() : nullptr;
}

class SharedInstancesTest : public ::testing::Test {
protected:
    SharedInstancesTest() { testing::ensureOffscreenApplication(); }

    testing::TestEnvironment env;  // first: it must outlive the rest
    QtOverlayPanelFactory panels{std::filesystem::path(ORVANTA_RESOURCE_DIR) / "MenuBarIcon.png"};
    testing::ScopedPlatformServices realPanels{env.services().setOverlayPanels(panels)};
};

TEST_F(SharedInstancesTest, TheirEndTakesTheIndicatorTheFlashAndTheStoreWhileTheApplicationRuns) {
    QPointer<QWidget> indicator;
    QPointer<QWidget> flash;
    std::weak_ptr<FaceEnrollmentStore> store;
    {
        const SharedInstances sharedInstances;
        UnlockHUD::shared().showScanning();  // a scan runs: the indicator shows and pulses
        FlashProbe::shared().fire();
        store = FaceEnrollmentStore::shared();
        indicator = windowOf(UnlockHUD::shared().window().get().get());
        flash = windowOf(FlashProbe::shared().window());
        ASSERT_TRUE(indicator && indicator->isVisible());
        ASSERT_TRUE(flash && flash->isVisible());
        ASSERT_EQ(env.powerActivity.held().size(), 1u);
        ASSERT_FALSE(store.expired());
    }
    EXPECT_TRUE(indicator.isNull()) << "the indicator's window outlived its owner";
    EXPECT_TRUE(flash.isNull()) << "the flash's window outlived its owner";
    EXPECT_TRUE(store.expired());
    EXPECT_TRUE(env.powerActivity.held().empty()) << "the scan's power activity was left held";

    EXPECT_THROW(UnlockHUD::shared(), std::logic_error);
    EXPECT_THROW(FlashProbe::shared(), std::logic_error);
    EXPECT_THROW(FaceEnrollmentStore::shared(), std::logic_error);
}

TEST_F(SharedInstancesTest, InstancesNeverMadeAreNotMadeByTheEnd) {
    { const SharedInstances sharedInstances; }
    EXPECT_TRUE(env.powerActivity.held().empty());
    EXPECT_EQ(env.powerActivity.begun(), 0u);
    EXPECT_THROW(UnlockHUD::shared(), std::logic_error);
}

TEST_F(SharedInstancesTest, TheTestsResetMakesThemAgain) {
    { const SharedInstances sharedInstances; }
    UnlockHUD::resetSharedForTesting();
    FlashProbe::resetSharedForTesting();
    FaceEnrollmentStore::resetSharedForTesting();
    EXPECT_NO_THROW(UnlockHUD::shared().showScanning());
    EXPECT_NO_THROW(FlashProbe::shared().off());
    EXPECT_NE(FaceEnrollmentStore::shared(), nullptr);
}

}  // namespace
}  // namespace orvanta
