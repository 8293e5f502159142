// The check of a typed password: after its Return the screen must open within
// a few seconds; if it stays locked, the stored password is not the login
// password (changed since, or saved wrong), and typing it at every wake would
// count one failed login after another (and lock the account where failed
// logins are limited). So typing is held until the screen has been unlocked,
// by hand then, or the password has been saved again.
#include <chrono>
#include <string>

#include "core/app_log.h"
#include "runtime/notification_hub.h"
#include "runtime/thread_checks.h"
#include "security/session_controller.h"
#include "unlock/unlock_coordinator.h"

namespace orvanta {

void UnlockCoordinator::awaitUnlockAfterReturn() {
    ORVANTA_ASSERT_MAIN_THREAD();
    if (unlockWait_) mainExecutor().cancelTimer(*unlockWait_);
    unlockWait_ = mainExecutor().postAfter(typedPasswordUnlockWait, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->judgeTypedPassword();
    });
}

void UnlockCoordinator::judgeTypedPassword() {
    ORVANTA_ASSERT_MAIN_THREAD();
    unlockWait_.reset();
    // The unlock event may still be on its way: the session has the last word.
    if (!lockMonitor_->sessionScreenIsLocked()) return;
    storedPasswordRejected_.set(true);
    statusMessage_.set(storedPasswordRejectedStatus);
    // The attempt that typed it found the face, but did not open the screen:
    // the panel must not show it as opened.
    lastAttemptSucceeded_.set(false);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(typedPasswordUnlockWait).count();
    AppLog::log("password rejected: screen still locked " + std::to_string(seconds) +
                " s after the password and Return; typing held until the screen is unlocked by hand "
                "or the password is saved again");
}

void UnlockCoordinator::releaseTypingHold() {
    if (unlockWait_) {
        mainExecutor().cancelTimer(*unlockWait_);
        unlockWait_.reset();
    }
    storedPasswordRejected_.set(false);
}

void UnlockCoordinator::passwordSavedAgain() {
    ORVANTA_ASSERT_MAIN_THREAD();
    const bool wasRejected = storedPasswordRejected_.get();
    releaseTypingHold();
    // The advice to save the password again has been followed.
    if (wasRejected && statusMessage_.get() == storedPasswordRejectedStatus) statusMessage_.set(idleStatus);
}

void UnlockCoordinator::followPasswordSaves() {
    passwordSaves_ = notificationHub().observe(SessionController::passwordDidSave, [weak = weak_from_this()] {
        mainExecutor().post([weak] {
            if (auto self = weak.lock()) self->passwordSavedAgain();
        });
    });
}

}  // namespace orvanta
