// The coordinator's state: creation, the five settings and their side
// effects, the pipeline and its reload, cancelling a scan, and the queries the
// panel and the trigger ask.
#include "unlock/unlock_coordinator.h"

#include <utility>

#include "core/app_log.h"
#include "core/app_settings.h"
#include "core/developer_mode.h"
#include "core/recognition_model.h"
#include "platform/core/defaults_store.h"
#include "recognition/sface_embedder.h"
#include "runtime/executor.h"
#include "runtime/scoped_blocking_call.h"
#include "runtime/thread_checks.h"
#include "security/face_enrollment_store.h"
#include "unlock/flash_probe.h"
#include "unlock/model_warm_up.h"
#include "unlock/unlock_hud.h"

namespace orvanta {

namespace {

// Gives "-" for a missing pipeline, so the log lines keep their field when the build failed.
std::string modelIdentifierOf(const std::shared_ptr<const FaceRecognitionPipeline>& pipeline) {
    return pipeline ? pipeline->embedder().modelIdentifier() : std::string("-");
}

}  // namespace

// Members are initialised in declaration order; camera_ starts null and is made in the body, after
// the lock monitor has begun observing.
UnlockCoordinator::UnlockCoordinator(SessionEvents& sessionEvents, CaptureSystem& capture, ModelRuntime& modelRuntime,
                                     AccessibilityTrust& accessibility, KeyboardEventPoster* keyboard,
                                     FaceAnalyzer& faceAnalyzer)
    : modelRuntime_(modelRuntime),
      accessibility_(accessibility),
      keyboard_(keyboard),
      faceAnalyzer_(faceAnalyzer),
      lockMonitor_(LockMonitor::create(sessionEvents)),
      camera_(nullptr) {
    lockMonitor_->startObserving();
    camera_ = CameraManager::create(capture);
}

UnlockCoordinator::~UnlockCoordinator() {
    // The timer is cancelled only while a main executor still exists, so a coordinator destroyed
    // after it at shutdown does not reach for it.
    if (unlockWait_ && hasMainExecutor()) mainExecutor().cancelTimer(*unlockWait_);
}

std::shared_ptr<UnlockCoordinator> UnlockCoordinator::create(SessionEvents& sessionEvents, CaptureSystem& capture,
                                                             ModelRuntime& modelRuntime,
                                                             AccessibilityTrust& accessibility,
                                                             KeyboardEventPoster* keyboard,
                                                             FaceAnalyzer& faceAnalyzer) {
    ORVANTA_ASSERT_MAIN_THREAD();
    // The lock monitor starts observing and the camera manager is made in the
    // constructor; the members already hold their initial values.
    std::shared_ptr<UnlockCoordinator> self(
        new UnlockCoordinator(sessionEvents, capture, modelRuntime, accessibility, keyboard, faceAnalyzer));

    // Built before the settings are read; setSilently fills values without notifying, since
    // nothing can have subscribed yet.
    PipelineBuild build = self->buildPipeline();
    self->pipeline_.setSilently(build.pipeline);
    self->pipelineError_.setSilently(build.error);
    if (build.error) AppLog::log("pipeline init failed: " + *build.error);

    DefaultsStore& store = AppSettings::defaults();
    // The allowance lasts until create returns, so it also covers the window preparation and the
    // start of the warm-up below.
    ScopedAllowBlocking allow("the coordinator starts from the stored settings, read at once");
    self->isEnabled_.setSilently(store.boolean(AppSettings::isEnabledKey));
    self->scanOnLock_.setSilently(store.boolean(AppSettings::scanOnLockKey));
    self->enhancedLiveness_.setSilently(store.boolean(AppSettings::enhancedLivenessKey));
    self->matchThreshold_.setSilently(AppSettings::matchThreshold());
    self->developerMode_.setSilently(AppSettings::developerMode());
    // The hold is read back from the store, so a hold from an earlier run is still in force at
    // start.
    self->storedPasswordRejected_.setSilently(store.boolean(AppSettings::storedPasswordRejectedKey));

    // The secondary model is always logged as "-".
    AppLog::log("pipeline: primary=" + modelIdentifierOf(self->pipeline_.get()) + " secondary=-" +
                " developer=" + (self->developerMode_.get() ? "true" : "false") +
                " machine=" + DeveloperMode::deviceCode());

    // A stored password that did not open the screen before still would not.
    if (self->storedPasswordRejected_.get()) {
        self->statusMessage_.setSilently(storedPasswordRejectedStatus);
        AppLog::log("typing held: the stored password did not open the screen; save the password again");
    }

    UnlockHUD::shared().prepareWindow();
    self->followStoredPassword();
    self->trackLockMonitor();
    // Published only after the wiring above, so current() never hands out a coordinator that is
    // half set up.
    setCurrent(self);

    warmUpFaceModels(self->faceAnalyzer_, self->pipeline_.get());
    return self;
}

UnlockCoordinator::PipelineBuild UnlockCoordinator::buildPipeline() {
    // The pipeline is built where the coordinator starts and where developer
    // mode switches, and is in place (or its error known) when they return:
    // the model file is read and prepared right here.
    ScopedAllowBlocking allow("the recognition model is loaded before the coordinator reports its pipeline");
    // Only FaceEmbedderError becomes an error text with a null pipeline; any other exception
    // leaves buildPipeline and the caller.
    try {
        auto embedder = std::make_shared<SFaceEmbedder>(modelRuntime_);
        return {std::make_shared<const FaceRecognitionPipeline>(std::move(embedder), RecognitionModel::sface),
                std::nullopt};
    } catch (const FaceEmbedderError& error) {
        return {nullptr, std::string(error.what())};
    }
}

// Stores and writes even an unchanged value; turning the flow off also cancels any arm or scan
// task.
void UnlockCoordinator::setIsEnabled(bool value) {
    isEnabled_.set(value);
    {
        // The inner scope ends the blocking allowance before cancelScan runs.
        ScopedAllowBlocking allow("a setting is on disk when its setter returns");
        AppSettings::defaults().setBool(AppSettings::isEnabledKey, value);
    }
    if (!value) cancelScan();
}

void UnlockCoordinator::setMatchThreshold(float value) {
    matchThreshold_.set(value);
    ScopedAllowBlocking allow("a setting is on disk when its setter returns");
    AppSettings::defaults().setFloat(AppSettings::matchThresholdKey, value);
}

void UnlockCoordinator::setScanOnLock(bool value) {
    scanOnLock_.set(value);
    ScopedAllowBlocking allow("a setting is on disk when its setter returns");
    AppSettings::defaults().setBool(AppSettings::scanOnLockKey, value);
}

void UnlockCoordinator::setEnhancedLiveness(bool value) {
    enhancedLiveness_.set(value);
    ScopedAllowBlocking allow("a setting is on disk when its setter returns");
    AppSettings::defaults().setBool(AppSettings::enhancedLivenessKey, value);
}

// The setting is on disk before the reload, whose build reads the model file and cancels any scan
// first.
void UnlockCoordinator::setDeveloperMode(bool value) {
    developerMode_.set(value);
    {
        ScopedAllowBlocking allow("a setting is on disk when its setter returns");
        AppSettings::defaults().setBool(AppSettings::developerModeKey, value);
    }
    reloadPipeline();
}

void UnlockCoordinator::raiseScanGeneration() {
    // Notifies even though the value always differs, then copies the new value for the typing
    // thread: 4 becomes 5 in both.
    scanGeneration_.setNotifyingAlways(scanGeneration_.get() + 1);
    liveGeneration_.set(scanGeneration_.get());
}

void UnlockCoordinator::cancelScan() {
    ORVANTA_ASSERT_MAIN_THREAD();
    // Each handle is cancelled and then cleared, and the clearing notifies subscribers of armTask
    // and scanTask.
    if (armTask_.get()) {
        armTask_.get()->cancel();
        armTask_.set(std::nullopt);
    }
    if (scanTask_.get()) {
        scanTask_.get()->cancel();
        scanTask_.set(std::nullopt);
    }
    // The generation is read before the raise: cancelling generation 7 raises it to 8 and stops
    // the camera claim of 7, so a scan of 7 that resumes later sees itself as stale.
    const std::int64_t cancelled = scanGeneration_.get();
    raiseScanGeneration();
    camera_->stop(cancelled);
    isScanning_.set(false);
    FlashProbe::shared().off();
    UnlockHUD& hud = UnlockHUD::shared();
    const HUDPhase phase = hud.phase().get();
    // A success or failure indicator is left to finish its own display; any other phase, such as
    // scanning, is hidden.
    if (phase != HUDPhase::success && phase != HUDPhase::failure) hud.hide();
}

void UnlockCoordinator::reloadPipeline() {
    // Cancels first, so no scan keeps running on the old pipeline while the new one is built.
    cancelScan();
    PipelineBuild build = buildPipeline();
    // Notifies on every reload, even when the pointer is unchanged, such as null after two failed
    // builds.
    pipeline_.setNotifyingAlways(build.pipeline);
    // A failed build leaves a null pipeline with its error; a successful one clears any earlier
    // error.
    if (build.error) {
        pipelineError_.set(build.error);
        AppLog::log("pipeline reload failed: " + *build.error);
    } else {
        pipelineError_.set(std::nullopt);
        AppLog::log("pipeline reloaded: primary=" + modelIdentifierOf(pipeline_.get()) + " secondary=-");
    }
}

// Compares the embedder's model identifier with each enabled identity's; identities enrolled with
// another model do not count, and no pipeline means false.
bool UnlockCoordinator::hasEnrollmentForCurrentModel() const {
    const auto& pipeline = pipeline_.get();
    if (!pipeline) return false;
    const std::string model = pipeline->embedder().modelIdentifier();
    for (const FaceIdentity& identity : FaceEnrollmentStore::shared()->enabledIdentities()) {
        if (identity.modelIdentifier == model) return true;
    }
    return false;
}

float UnlockCoordinator::effectiveMatchThreshold() const {
    // With a pipeline the candidate threshold from the settings wins and matchThreshold_ is
    // ignored; the stored threshold applies only when the pipeline failed to build.
    if (pipeline_.get()) return AppSettings::candidateMatchThreshold();
    return matchThreshold_.get();
}

void UnlockCoordinator::trackLockMonitor() {
    std::weak_ptr<UnlockCoordinator> weakSelf = weak_from_this();
    const LockMonitor& monitor = *lockMonitor_;
    // Watches four monitor values in one one-shot observation; assigning lockTracking_ replaces
    // the subscription held from any earlier call.
    lockTracking_ = observeOnce(
        {&monitor.isScreenLocked(), &monitor.wakeEventCount(), &monitor.isSleeping(), &monitor.eventCount()},
        [weakSelf] {
            // The weak capture keeps the watch from holding the coordinator alive; a firing after
            // its destruction does nothing.
            if (auto self = weakSelf.lock()) self->handleLockMonitorChange();
        });
}

}  // namespace orvanta
