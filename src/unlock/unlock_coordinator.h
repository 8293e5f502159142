// The unlock flow's one long-lived state object: it follows the lock monitor,
// arms a scan after a lock or wake, runs the scan session, and types the
// stored password when a live enrolled face is found.
//
// The application makes one coordinator at start-up and keeps it for the whole
// run. It owns the lock monitor, the camera manager and the recognition
// pipeline; mirrors five settings of the defaults store (writing them back on
// every assignment); carries the status text and the record of the last
// attempt that the panel shows; and holds the arm and scan tasks with the scan
// generation that keeps stale tasks from acting.
//
//   auto coordinator = UnlockCoordinator::create(services.sessionEvents(), services.capture(),
//                                                services.modelRuntime(), services.accessibility(),
//                                                services.keyboard(), services.faceAnalyzer());
//   coordinator->setIsEnabled(true);                  // written under "orvanta.isEnabled"
//   coordinator->startScan(false);                    // the panel's test scan
//   Subscription s = coordinator->statusMessage().subscribe(redraw);
//   coordinator->cancelScan();
//
// Every observable notifies only when its value changes, except pipeline
// (every assignment) and scanGeneration (only ever raised, always notifies);
// liveGeneration follows scanGeneration under its lock. Setters of the five
// settings write the store and run their side effect on every assignment,
// changed or not. User-interface thread only, except injectionStillValid and
// liveGeneration.
//
// The seams come from the composition root at creation and are the only way
// the flow reaches them: the lock monitor's session answers every "is the
// screen locked now?", the keyboard permission and backend given here are
// the ones the typing checks and uses, and the face analyzer given here warms
// up and analyses every scan's frames.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "camera/camera_manager.h"
#include "platform/capture/capture_system.h"
#include "platform/input/accessibility_trust.h"
#include "platform/input/keyboard_event_poster.h"
#include "platform/model/model_runtime.h"
#include "platform/session/session_events.h"
#include "platform/vision/face_analyzer.h"
#include "recognition/face_recognition_pipeline.h"
#include "runtime/clock.h"
#include "runtime/executor.h"
#include "runtime/locked_value.h"
#include "runtime/observable.h"
#include "runtime/subscription.h"
#include "runtime/task.h"
#include "unlock/lock_monitor.h"
#include "unlock/scan_outcome.h"

namespace orvanta {

class UnlockCoordinator : public std::enable_shared_from_this<UnlockCoordinator> {
public:
    // The status text of an idle flow.
    static constexpr const char* idleStatus = "대기 중";
    static constexpr Duration rearmDebounce = std::chrono::seconds(2);
    // How long after the typed password's Return the screen has to open; a
    // screen still locked then did not take the stored password.
    static constexpr Duration typedPasswordUnlockWait = std::chrono::seconds(5);
    // The status while typing is held because the stored password did not open the screen.
    static constexpr const char* storedPasswordRejectedStatus =
        "저장된 비밀번호로 화면이 열리지 않았습니다 — 메뉴에서 비밀번호를 다시 저장해 주세요.";

    // Creates the coordinator in its nine steps (lock monitor observing, camera
    // manager, initial values, pipeline, settings, the "pipeline:" log line,
    // the indicator's window, the lock-monitor tracking, `current`) and starts
    // warming the face models on a background job. `keyboard` is nullptr when
    // no keyboard backend could be set up on this machine. The seams must
    // outlive the coordinator.
    static std::shared_ptr<UnlockCoordinator> create(SessionEvents& sessionEvents, CaptureSystem& capture,
                                                     ModelRuntime& modelRuntime, AccessibilityTrust& accessibility,
                                                     KeyboardEventPoster* keyboard, FaceAnalyzer& faceAnalyzer);

    // The coordinator once its creation has finished; empty before, and after
    // it is gone.
    static std::shared_ptr<UnlockCoordinator> current();
    // Forgets the current coordinator. Tests only, between tests.
    static void resetCurrentForTesting();

    ~UnlockCoordinator();
    UnlockCoordinator(const UnlockCoordinator&) = delete;
    UnlockCoordinator& operator=(const UnlockCoordinator&) = delete;

    CameraManager& camera() const { return *camera_; }
    const std::shared_ptr<CameraManager>& cameraManager() const { return camera_; }

    const Observable<std::shared_ptr<const FaceRecognitionPipeline>>& pipeline() const { return pipeline_; }
    const Observable<std::optional<std::string>>& pipelineError() const { return pipelineError_; }

    // The five settings; each setter stores, writes the store and runs its side
    // effect on every assignment.
    const Observable<bool>& isEnabled() const { return isEnabled_; }
    void setIsEnabled(bool value);
    const Observable<float>& matchThreshold() const { return matchThreshold_; }
    void setMatchThreshold(float value);
    const Observable<bool>& scanOnLock() const { return scanOnLock_; }
    void setScanOnLock(bool value);
    const Observable<bool>& enhancedLiveness() const { return enhancedLiveness_; }
    void setEnhancedLiveness(bool value);
    const Observable<bool>& developerMode() const { return developerMode_; }
    void setDeveloperMode(bool value);

    const Observable<bool>& showsLockDelayHint() const { return showsLockDelayHint_; }
    const Observable<std::int64_t>& wakeWhileUnlockedStreak() const { return wakeWhileUnlockedStreak_; }
    const Observable<std::string>& statusMessage() const { return statusMessage_; }
    const Observable<std::optional<std::string>>& lastOutcome() const { return lastOutcome_; }
    const Observable<std::optional<float>>& lastSimilarity() const { return lastSimilarity_; }
    const Observable<bool>& isScanning() const { return isScanning_; }
    const Observable<std::optional<Date>>& lastAttemptAt() const { return lastAttemptAt_; }
    const Observable<std::optional<double>>& lastAttemptSeconds() const { return lastAttemptSeconds_; }
    const Observable<std::optional<bool>>& lastAttemptSucceeded() const { return lastAttemptSucceeded_; }

    // Flags of the user interface; the coordinator never reads them.
    const Observable<bool>& enrollmentAddsEnvironment() const { return enrollmentAddsEnvironment_; }
    void setEnrollmentAddsEnvironment(bool value) { enrollmentAddsEnvironment_.set(value); }
    const Observable<bool>& isEnrolling() const { return isEnrolling_; }
    void setIsEnrolling(bool value) { isEnrolling_.set(value); }

    // Whether typing is held because a typed password, Return included, did
    // not open the screen within typedPasswordUnlockWait. Set by that
    // judgement (which also sets the status text and marks the last attempt
    // as failed) and kept under "orvanta.storedPasswordRejected" in the
    // settings store, so that neither an unlock by hand nor a restart ends
    // it: only a new save of the password, or its deletion, clears it. While
    // it is set, and while the wait after a Return runs, no scan is armed and
    // no password is typed.
    const Observable<bool>& storedPasswordRejected() const { return storedPasswordRejected_; }

    const Observable<bool>& hasArmedForCurrentLock() const { return hasArmedForCurrentLock_; }
    const Observable<std::optional<TaskHandle>>& armTask() const { return armTask_; }
    const Observable<std::optional<TaskHandle>>& scanTask() const { return scanTask_; }
    const Observable<std::int64_t>& scanGeneration() const { return scanGeneration_; }
    // Copy of scanGeneration for the typing thread.
    const LockedValue<std::int64_t>& liveGeneration() const { return liveGeneration_; }
    const Observable<std::optional<ContinuousInstant>>& lastArmedAt() const { return lastArmedAt_; }

    // Cancels the arm and scan tasks, raises the generation, stops a camera
    // claimed by the cancelled scan, turns the flash off and hides a scanning
    // indicator.
    void cancelScan();
    // Cancels any scan and builds the pipeline anew.
    void reloadPipeline();
    // Whether an enabled identity was enrolled with the pipeline's model.
    bool hasEnrollmentForCurrentModel() const;
    // The match rule's threshold: the candidate threshold of the settings while
    // a pipeline exists, matchThreshold without one.
    float effectiveMatchThreshold() const;
    // Starts a scan session: an unlock scan (`unlock` true) types the password
    // on a live match, a test scan only reports it.
    void startScan(bool unlock);

    // Whether the typing for the scan of `generation` may go on: the generation
    // is still current, the credential session open and the screen locked as
    // `monitor`'s session says. Any thread.
    static bool injectionStillValid(const LockedValue<std::int64_t>& liveGeneration, const LockMonitor& monitor,
                                    std::int64_t generation);

private:
    // Reaches the injection step and the trigger in the tests of the unlock flow.
    friend class UnlockCoordinatorTestAccess;

    UnlockCoordinator(SessionEvents& sessionEvents, CaptureSystem& capture, ModelRuntime& modelRuntime,
                      AccessibilityTrust& accessibility, KeyboardEventPoster* keyboard, FaceAnalyzer& faceAnalyzer);

    // Makes `coordinator` the one current() answers.
    static void setCurrent(const std::shared_ptr<UnlockCoordinator>& coordinator);

    // The scan loop's view of this coordinator (scan_session.cpp).
    class ScanHost;

    // Raises scanGeneration by one and copies it into liveGeneration.
    void raiseScanGeneration();
    // A new SFace pipeline, or the embedder's failure description.
    struct PipelineBuild {
        std::shared_ptr<const FaceRecognitionPipeline> pipeline;
        std::optional<std::string> error;
    };
    PipelineBuild buildPipeline();

    // The one-shot watch of the lock monitor, registered anew by each firing.
    void trackLockMonitor();
    void handleLockMonitorChange();
    static Task<void> lockMonitorChangeTask(std::weak_ptr<UnlockCoordinator> weakSelf);
    void evaluateTrigger();
    static Task<void> runArmTask(std::weak_ptr<UnlockCoordinator> weakSelf, Duration delay, std::int64_t generation);

    static Task<void> runScan(std::weak_ptr<UnlockCoordinator> weakSelf, std::int64_t generation, bool unlock);

    // Types the stored password for the scan of `generation`; answers whether it was typed and submitted.
    static Task<bool> injectPassword(std::shared_ptr<UnlockCoordinator> self, std::int64_t generation);

    // The check of a typed password (typed_password_check.cpp). After a Return,
    // waits typedPasswordUnlockWait and then judges: a screen still locked
    // holds typing until the stored password is saved again or deleted.
    void awaitUnlockAfterReturn();
    void judgeTypedPassword();
    // The screen was unlocked: the wait after a Return, if one runs, is over.
    void endUnlockWait();
    // Sets storedPasswordRejected and its record in the settings store.
    void setStoredPasswordRejected(bool value);
    // The stored password was saved anew or deleted (`why`, in the log line
    // of a hold that ends): typing may go on again.
    void releaseTypingHold(std::string_view why);
    // Whether typing is held: a Return is waiting for the screen to open, or
    // the stored password did not open it.
    bool typingHeld() const { return unlockWait_.has_value() || storedPasswordRejected_.get(); }
    // Follows the saves and the deletion of the password from now on.
    void followStoredPassword();

    // The remaining members are the implementation's.
    ModelRuntime& modelRuntime_;
    AccessibilityTrust& accessibility_;
    KeyboardEventPoster* keyboard_;
    FaceAnalyzer& faceAnalyzer_;
    std::shared_ptr<LockMonitor> lockMonitor_;
    std::shared_ptr<CameraManager> camera_;

    Observable<std::shared_ptr<const FaceRecognitionPipeline>> pipeline_;
    Observable<std::optional<std::string>> pipelineError_;
    Observable<bool> isEnabled_{false};
    Observable<bool> showsLockDelayHint_{false};
    Observable<std::int64_t> wakeWhileUnlockedStreak_{0};
    Observable<float> matchThreshold_{0.66f};
    Observable<bool> scanOnLock_{false};
    Observable<bool> enhancedLiveness_{false};
    Observable<bool> developerMode_{false};
    Observable<std::string> statusMessage_{idleStatus};
    Observable<std::optional<std::string>> lastOutcome_;
    Observable<std::optional<float>> lastSimilarity_;
    std::optional<float> scanLatestSimilarity_;
    Observable<bool> isScanning_{false};
    Observable<std::optional<Date>> lastAttemptAt_;
    Observable<std::optional<double>> lastAttemptSeconds_;
    Observable<std::optional<bool>> lastAttemptSucceeded_;
    Observable<bool> enrollmentAddsEnvironment_{false};
    Observable<bool> isEnrolling_{false};
    Observable<bool> hasArmedForCurrentLock_{false};
    Observable<std::optional<TaskHandle>> armTask_;
    Observable<std::optional<TaskHandle>> scanTask_;
    Observable<std::int64_t> scanGeneration_{0};
    LockedValue<std::int64_t> liveGeneration_{0};
    Observable<std::optional<ContinuousInstant>> lastArmedAt_;
    Subscription lockTracking_;
    Observable<bool> storedPasswordRejected_{false};
    std::optional<TimerId> unlockWait_;  // the wait after a typed Return
    Subscription passwordSaves_;
    Subscription passwordDeletes_;
};

}  // namespace orvanta
