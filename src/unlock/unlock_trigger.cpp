// The coordinator's reaction to lock and wake events: the settle delay, the
// trigger's evaluation with the lock-delay hint, arming, the arm task and the
// start of a scan session.
#include <chrono>
#include <string>

#include "core/app_log.h"
#include "runtime/executor.h"
#include "runtime/thread_checks.h"
#include "security/face_enrollment_store.h"
#include "security/keychain.h"
#include "security/secure_credential_manager.h"
#include "unlock/unlock_coordinator.h"

namespace orvanta {

namespace {

using namespace std::chrono_literals;

// Each lock-monitor change is evaluated 300 ms later rather than at once.
constexpr Duration settleDelay = 300ms;
constexpr Duration armDelayAfterLock = 1s;
constexpr Duration armDelayAfterWake = 250ms;
// Two wakes in a row that find the screen unlocked are enough to show the lock-delay hint.
constexpr std::int64_t hintStreak = 2;

constexpr const char* noPipelineStatus = "얼굴 인식 모델을 불러오지 못했습니다.";
constexpr const char* sessionClosedStatus =
    "오르반은 켜져 있지만 세션이 잠겨 있습니다 — 메뉴에서 한 번 인증해 주세요.";
constexpr const char* noPasswordStatus = "저장된 비밀번호가 없습니다.";
constexpr const char* noFaceStatus = "등록된 얼굴이 없습니다.";
constexpr const char* reenrollStatus = "이 버전에서는 얼굴을 한 번 다시 등록해야 합니다.";

// The event as an optional's debug form: "Optional(Orvanta.LockEventKind.wake)" or "nil".
std::string describeEvent(const std::optional<LockEventKind>& event) {
    if (!event) return "nil";
    return "Optional(Orvanta.LockEventKind." + std::string(lockEventKindName(*event)) + ")";
}

const char* text(bool value) { return value ? "true" : "false"; }

}  // namespace

// Each change spawns its own task, so quick successive changes each lead to their own evaluation.
void UnlockCoordinator::handleLockMonitorChange() { spawn(lockMonitorChangeTask(weak_from_this())); }

Task<void> UnlockCoordinator::lockMonitorChangeTask(std::weak_ptr<UnlockCoordinator> weakSelf) {
    {
        // The strong reference lives only in this block, so the coordinator is not kept alive
        // across the settle sleep below.
        const auto self = weakSelf.lock();
        if (!self) co_return;
        self->trackLockMonitor();
        const auto event = self->lockMonitor_->lastEvent().get();
        // Unlocking or going to sleep clears the arming, so the next lock or wake can arm again,
        // and stops any running scan.
        if (event == LockEventKind::screenUnlocked || event == LockEventKind::willSleep) {
            self->hasArmedForCurrentLock_.set(false);
            self->cancelScan();
        }
        // An unlock ends the wait after a typed Return, but not a hold: the
        // stored password stays what it is.
        if (event == LockEventKind::screenUnlocked) self->endUnlockWait();
    }
    try {
        co_await sleepFor(settleDelay);
    } catch (const CancellationError&) {
        // Nothing cancels this task; the evaluation goes ahead regardless.
    }
    const auto self = weakSelf.lock();
    if (!self) co_return;
    self->evaluateTrigger();
}

void UnlockCoordinator::evaluateTrigger() {
    ORVANTA_ASSERT_MAIN_THREAD();
    const bool locked = lockMonitor_->sessionScreenIsLocked();
    const std::optional<LockEventKind> event = lockMonitor_->lastEvent().get();
    AppLog::log("trigger event=" + describeEvent(event) + " locked=" + text(locked) +
                " sleeping=" + text(lockMonitor_->isSleeping().get()) + " enabled=" + text(isEnabled_.get()) +
                " armed=" + text(hasArmedForCurrentLock_.get()));

    // Worked example: two unlocked wakes take the streak 0 → 1 → 2, and at 2 the hint is set and
    // logged once; a wake that finds the screen locked resets both the streak and the hint.
    if (event == LockEventKind::wake && isEnabled_.get()) {
        if (locked) {
            wakeWhileUnlockedStreak_.set(0);
            showsLockDelayHint_.set(false);
        } else {
            wakeWhileUnlockedStreak_.set(wakeWhileUnlockedStreak_.get() + 1);
            if (wakeWhileUnlockedStreak_.get() >= hintStreak && !showsLockDelayHint_.get()) {
                showsLockDelayHint_.set(true);
                AppLog::log("hint: woke while unlocked x" + std::to_string(wakeWhileUnlockedStreak_.get()) +
                            " — lock delay not immediate?");
            }
        }
    }

    // An unlocked screen drops everything in flight regardless of the event or whether face unlock
    // is enabled.
    if (!locked) {
        hasArmedForCurrentLock_.set(false);
        cancelScan();
        endUnlockWait();
        return;
    }
    if (lockMonitor_->isSleeping().get()) return;
    if (event == LockEventKind::wake) {
        const auto& armedAt = lastArmedAt_.get();
        // A wake within rearmDebounce of the last arming keeps the armed flag, so it does not
        // start a second scan; a later wake clears it and may arm again for the same lock.
        const bool armedRecently = armedAt && mainExecutor().now() - *armedAt < rearmDebounce;
        if (!armedRecently) hasArmedForCurrentLock_.set(false);
    }
    if (!isEnabled_.get()) return;
    if (hasArmedForCurrentLock_.get()) return;
    // Only a lock (when scanOnLock is set) or a wake can arm; every other event stops here.
    if (event == LockEventKind::screenLocked) {
        if (!scanOnLock_.get()) return;
    } else if (event != LockEventKind::wake) {
        return;
    }

    // Each check below that fails leaves its own status message, so their order decides which
    // reason the user sees when several hold.
    if (!pipeline_.get()) {
        statusMessage_.set(noPipelineStatus);
        return;
    }
    if (!SecureCredentialManager::isUnlocked()) {
        statusMessage_.set(sessionClosedStatus);
        AppLog::log("trigger skipped: session locked");
        return;
    }
    if (!Keychain::passwordIsStored()) {
        statusMessage_.set(noPasswordStatus);
        return;
    }
    // The stored password did not open the screen: not again before it is saved again.
    if (storedPasswordRejected_.get()) {
        statusMessage_.set(storedPasswordRejectedStatus);
        AppLog::log("trigger skipped: stored password rejected; save the password again");
        return;
    }
    // The password typed last is still being judged.
    if (unlockWait_) return;
    if (!hasEnrollmentForCurrentModel()) {
        const bool noFaces = FaceEnrollmentStore::shared()->enabledIdentities().empty();
        statusMessage_.set(noFaces ? noFaceStatus : reenrollStatus);
        return;
    }

    // Marked armed before the delay, so further events for this lock return early at the armed
    // check above.
    hasArmedForCurrentLock_.set(true);
    lastArmedAt_.set(mainExecutor().now());
    AppLog::log("armed on " + describeEvent(event));
    if (armTask_.get()) armTask_.get()->cancel();
    // startScan raises the generation, so an arm task that outlives a later scan start finds a
    // mismatch and does nothing.
    const std::int64_t generation = scanGeneration_.get();
    // 1 s after a lock, 250 ms after a wake.
    const Duration delay = event == LockEventKind::screenLocked ? armDelayAfterLock : armDelayAfterWake;
    armTask_.set(spawn(runArmTask(weak_from_this(), delay, generation)));
}

Task<void> UnlockCoordinator::runArmTask(std::weak_ptr<UnlockCoordinator> weakSelf, Duration delay,
                                         std::int64_t generation) {
    try {
        co_await sleepFor(delay);
    } catch (const CancellationError&) {
        // Seen as the task's own cancellation below.
    }
    const auto self = weakSelf.lock();
    if (!self) co_return;
    if (isCancelled()) co_return;
    if (self->scanGeneration_.get() != generation) co_return;
    if (!self->isEnabled_.get()) co_return;
    // The screen may have been unlocked during the delay; then no scan starts.
    if (!self->lockMonitor_->sessionScreenIsLocked()) co_return;
    self->startScan(true);
}

void UnlockCoordinator::startScan(bool unlock) {
    ORVANTA_ASSERT_MAIN_THREAD();
    // Starting a scan directly also drops a pending arm, so the arm task cannot start a second
    // scan afterwards.
    if (armTask_.get()) {
        armTask_.get()->cancel();
        armTask_.set(std::nullopt);
    }
    if (scanTask_.get()) scanTask_.get()->cancel();
    // Raised before it is read, so the new scan carries a generation no earlier task holds.
    raiseScanGeneration();
    const std::int64_t generation = scanGeneration_.get();
    scanTask_.set(spawn(runScan(weak_from_this(), generation, unlock)));
}

}  // namespace orvanta
