// TestEnvironment: installing the runtime, the fakes and the logger, and
// resetting every process-wide value around a test.
#include "support/test_environment.h"

#include "runtime/scoped_blocking_call.h"

#include <stdexcept>

#include "core/app_log.h"
#include "core/developer_mode.h"
#include "runtime/notification_hub.h"
#include "security/face_enrollment_store.h"
#include "security/face_file_location.h"
#include "security/secure_credential_manager.h"
#include "unlock/flash_probe.h"
#include "unlock/unlock_coordinator.h"
#include "unlock/unlock_hud.h"

namespace orvanta::testing {

namespace {

bool environmentActive = false;

// Everything the production code keeps for the rest of a run, except the
// process's own logger (which may hold the services of the environment that
// made it, so only that environment lets go of it).
void resetProcessWideValues() {
    UnlockCoordinator::resetCurrentForTesting();
    UnlockHUD::resetSharedForTesting();
    FlashProbe::resetSharedForTesting();
    FaceEnrollmentStore::resetSharedForTesting();
    SecureCredentialManager::resetForTesting();
    FaceFileLocation::resetForTesting();
    DeveloperMode::resetForTesting();
    notificationHub().removeAllObserversForTesting();
}

}  // namespace

TestEnvironment::TestEnvironment() : TestEnvironment(Options{}) {}

TestEnvironment::TestEnvironment(Options options) : options_(options) {
    if (environmentActive) throw std::logic_error("a TestEnvironment is already active");
    resetProcessWideValues();  // also what a test without an environment left behind

    if (options_.realFileSystem) {
        temporary_.emplace();
        paths.dataDir = temporary_->path() / "share" / "Orvanta";
        paths.logDir = temporary_->path() / "state" / "Orvanta";
    } else {
        paths.dataDir = fakeDataDirectory;
        paths.logDir = fakeLogDirectory;
    }
    previousServices_ = installPlatformServices(services());
    if (options_.captureLog) previousLogger_ = installAppLogger(&log.logger());
    if (options_.backgroundThreads > 0) {
        pool_ = std::make_unique<ThreadPoolRunner>(options_.backgroundThreads);
        installBackgroundRunner(pool_.get());
    }
    environmentActive = true;
}

TestEnvironment::~TestEnvironment() {
    ScopedAllowBlocking allow("the environment writes out the test's log and stops its queues as it goes");
    if (pool_) {
        pool_.reset();  // lets the running jobs finish and drops the queued ones
        installBackgroundRunner(&runtime.background);
    }
    // Suspended tasks let go of what they hold while the fakes still exist.
    runtime.background.discardAll();
    runtime.ui.discardAll();

    resetProcessWideValues();
    if (options_.captureLog) {
        log.logger().flush();
        installAppLogger(previousLogger_);
    }
    AppLog::resetForTesting();
    installPlatformServices(previousServices_);
    environmentActive = false;
}

PlatformServices TestEnvironment::services() {
    PlatformServices set;
    set.setDefaults(defaults)
        .setPaths(paths)
        .setFileSystem(fileSystem())
        .setConsole(console)
        .setAppInfo(appInfo)
        .setDeviceIdentity(deviceIdentity)
        .setCrypto(crypto)
        .setKeychain(keychain)
        .setFaceAnalyzer(faceAnalyzer)
        .setAccessibility(accessibility)
        .setKeyboard(&keyboard)
        .setLoginItems(loginItems)
        .setSessionEvents(sessionEvents)
        .setOverlayPanels(overlayPanels)
        .setPowerActivity(powerActivity);
    return set;
}

FileSystem& TestEnvironment::fileSystem() {
    if (options_.realFileSystem) return realFileSystem;
    return fakeFileSystem;
}

const std::filesystem::path& TestEnvironment::temporaryDirectory() const {
    if (!temporary_) throw std::logic_error("the TestEnvironment has no temporary directory without the real file system");
    return temporary_->path();
}

}  // namespace orvanta::testing
