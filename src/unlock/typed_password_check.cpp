// The check of a typed password: after its Return the screen must open within
// a few seconds; if it stays locked, the stored password is not the login
// password (changed since, or saved wrong), and typing it at every wake would
// count one failed login after another (and lock the account where failed
// logins are limited). So typing is held until the password has been saved
// again, or deleted. The hold is kept in the settings store: the user opening
// the screen by hand, or Orvanta starting again, does not make the stored
// password any better.
#include <chrono>
#include <string>
#include <string_view>

#include "core/app_log.h"
#include "core/app_settings.h"
#include "platform/core/defaults_store.h"
#include "runtime/notification_hub.h"
#include "runtime/scoped_blocking_call.h"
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
    setStoredPasswordRejected(true);
    statusMessage_.set(storedPasswordRejectedStatus);
    // The attempt that typed it found the face, but did not open the screen:
    // the panel must not show it as opened.
    lastAttemptSucceeded_.set(false);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(typedPasswordUnlockWait).count();
    AppLog::log("password rejected: screen still locked " + std::to_string(seconds) +
                " s after the password and Return; typing held until the password is saved again");
}

void UnlockCoordinator::endUnlockWait() {
    if (!unlockWait_) return;
    mainExecutor().cancelTimer(*unlockWait_);
    unlockWait_.reset();
}

void UnlockCoordinator::setStoredPasswordRejected(bool value) {
    storedPasswordRejected_.set(value);
    ScopedAllowBlocking allow("the hold is on disk before the next lock can find it");
    AppSettings::defaults().setBool(AppSettings::storedPasswordRejectedKey, value);
}

void UnlockCoordinator::releaseTypingHold(std::string_view why) {
    ORVANTA_ASSERT_MAIN_THREAD();
    const bool wasRejected = storedPasswordRejected_.get();
    endUnlockWait();
    setStoredPasswordRejected(false);
    if (!wasRejected) return;
    // The advice to save the password again has been followed, or no longer applies.
    if (statusMessage_.get() == storedPasswordRejectedStatus) statusMessage_.set(idleStatus);
    AppLog::log("typing resumed: " + std::string(why));
}

void UnlockCoordinator::followStoredPassword() {
    const auto release = [weak = weak_from_this()](std::string_view why) {
        return [weak, why] {
            mainExecutor().post([weak, why] {
                if (auto self = weak.lock()) self->releaseTypingHold(why);
            });
        };
    };
    passwordSaves_ =
        notificationHub().observe(SessionController::passwordDidSave, release("the password was saved again"));
    passwordDeletes_ = notificationHub().observe(SessionController::passwordDidDelete, release("all data deleted"));
}

}  // namespace orvanta
