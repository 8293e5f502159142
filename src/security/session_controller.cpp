// The session controller: mirrored facts, the permission poll, and the
// unlock, save-password and delete-all actions.
#include "security/session_controller.h"

#include <chrono>

#include "core/app_log.h"
#include "runtime/background.h"
#include "runtime/executor.h"
#include "runtime/notification_hub.h"
#include "runtime/scoped_blocking_call.h"
#include "security/keychain.h"
#include "security/secure_credential_error.h"
#include "security/secure_credential_manager.h"

namespace orvanta {

// Private, so every controller comes from create and is owned by a shared_ptr; the poll and the
// tasks take weak_from_this, which is empty for an object that no shared_ptr owns.
SessionController::SessionController(AccessibilityTrust& accessibility, std::shared_ptr<FaceEnrollmentStore> store)
    : accessibility_(accessibility), store_(std::move(store)) {}

std::shared_ptr<SessionController> SessionController::create(AccessibilityTrust& accessibility,
                                                             std::shared_ptr<FaceEnrollmentStore> store) {
    ORVANTA_ASSERT_MAIN_THREAD();
    // With no store given, deleteAllData empties the shared store.
    if (!store) store = FaceEnrollmentStore::shared();
    std::shared_ptr<SessionController> controller(new SessionController(accessibility, std::move(store)));
    // The facts are seeded before the poll starts, so startAccessibilityPolling sees the real
    // permission and starts no poll when it is already granted.
    controller->isUnlocked_.setSilently(SecureCredentialManager::isUnlocked());
    controller->hasPassword_.setSilently(Keychain::passwordIsStored());
    controller->isAccessibilityTrusted_.setSilently(controller->accessibilityTrusted());
    controller->startAccessibilityPolling();
    return controller;
}

void SessionController::refresh() {
    ORVANTA_ASSERT_MAIN_THREAD();
    isUnlocked_.set(SecureCredentialManager::isUnlocked());
    hasPassword_.set(Keychain::passwordIsStored());
    refreshAccessibility();
}

bool SessionController::accessibilityTrusted() const { return accessibility_.isTrusted(); }

void SessionController::refreshAccessibility() {
    ORVANTA_ASSERT_MAIN_THREAD();
    isAccessibilityTrusted_.set(accessibilityTrusted());
    // A permission that is missing or was withdrawn restarts the poll; startAccessibilityPolling
    // returns at once while a poll runs, so repeated calls keep at most one.
    if (!isAccessibilityTrusted_.get()) startAccessibilityPolling();
}

void SessionController::startAccessibilityPolling() {
    ORVANTA_ASSERT_MAIN_THREAD();
    if (isAccessibilityTrusted_.get() || accessibilityPollTask_.get()) return;
    // The poll holds only a weak pointer, so a running poll does not keep the controller alive.
    accessibilityPollTask_.set(spawn(pollAccessibility(weak_from_this())));
}

Task<void> SessionController::pollAccessibility(std::weak_ptr<SessionController> weak) {
    for (;;) {
        {
            // The strong pointer lives only in this scope and is dropped before the sleep, so the
            // controller can go away meanwhile; the loop ends when it is gone, the task is
            // cancelled or the permission is granted.
            auto self = weak.lock();
            if (!self || isCancelled() || self->isAccessibilityTrusted_.get()) break;
        }
        try {
            co_await sleepFor(std::chrono::seconds(1));
        } catch (const CancellationError&) {
            // An interrupted sleep is not a reason to skip the check.
        }
        auto self = weak.lock();
        if (!self) break;
        // The permission is re-read after each second; when it is granted, the check at the top of
        // the next turn ends the loop.
        self->isAccessibilityTrusted_.set(self->accessibilityTrusted());
    }
    // Clearing the handle lets a later startAccessibilityPolling start a new poll.
    if (auto self = weak.lock()) self->accessibilityPollTask_.set(std::nullopt);
}

void SessionController::applicationDidBecomeActive() {
    std::weak_ptr<SessionController> weak = weak_from_this();
    // The refresh runs on the main executor, where refreshAccessibility asserts it must run; the
    // weak pointer skips it when the controller is gone by then.
    mainExecutor().post([weak] {
        if (auto self = weak.lock()) self->refreshAccessibility();
    });
}

Task<void> SessionController::unlockSession() { return unlockSessionTask(weak_from_this()); }

Task<void> SessionController::unlockSessionTask(std::weak_ptr<SessionController> weak) {
    {
        auto self = weak.lock();
        if (!self) co_return;
        // Cleared first, so a message from an earlier attempt does not remain after a successful
        // unlock.
        self->errorMessage_.set(std::nullopt);
    }
    std::optional<std::string> failure;
    try {
        // The confirmation blocks the thread it runs on until the user answers.
        co_await runInBackground([] { SecureCredentialManager::unlockSession(unlockReason); });
    } catch (const std::exception& error) {
        // Only the message is kept here; the controller is locked again only after the background
        // call, since it may be gone by then.
        failure = error.what();
    }
    auto self = weak.lock();
    if (!self) co_return;
    if (failure) {
        self->errorMessage_.set(*failure);
        AppLog::log("session unlock failed: " + *failure);
    }
    // Refreshed on either outcome, so isUnlocked mirrors whether the session actually opened.
    self->refresh();
}

Task<bool> SessionController::savePassword(SecureBytes password) {
    return savePasswordTask(weak_from_this(), std::move(password));
}

Task<bool> SessionController::savePasswordTask(std::weak_ptr<SessionController> weak, SecureBytes password) {
    {
        auto self = weak.lock();
        if (!self) co_return false;
        self->errorMessage_.set(std::nullopt);
    }
    if (!SecureCredentialManager::isUnlocked()) {
        co_await unlockSessionTask(weak);
    }
    // Checked again after the unlock: a refused or failed unlock, or a controller gone during it,
    // leaves the session closed and ends with false.
    if (!SecureCredentialManager::isUnlocked()) co_return false;  // errorMessage says why
    auto self = weak.lock();
    if (!self) co_return false;

    try {
        // The empty check sits inside the try, so it takes the same wiping and error path as a
        // failed seal or store.
        if (password.empty()) throw SecureCredentialError(SecureCredentialError::Kind::emptyPassword);
        const Bytes blob = SecureCredentialManager::encrypt(password);
        // Stored on this thread, in turn with the controller's other actions:
        // on a worker, a delete-all could run between the seal and the store,
        // and the password would outlive it.
        ScopedAllowBlocking allow("the password is stored in turn with the other actions of the controller");
        Keychain::save(Keychain::encryptedPasswordAccount, blob);
    } catch (const std::exception& error) {
        secureZero(password.data(), password.size());
        self->errorMessage_.set(std::string(error.what()));
        co_return false;
    }
    self->refresh();
    secureZero(password.data(), password.size());
    // Posted after refresh, so observers of the notification already see hasPassword true.
    notificationHub().post(passwordDidSave);
    co_return true;
}

void SessionController::deleteAllData() {
    ORVANTA_ASSERT_MAIN_THREAD();
    ScopedAllowBlocking allow("deleting all data is synchronous: the panel reads the outcome right after the call");
    try {
        // The password goes first, so passwordDidDelete is posted only once its item is gone; a
        // KeychainError at any step skips every step after it.
        Keychain::deleteItem(Keychain::encryptedPasswordAccount);
        notificationHub().post(passwordDidDelete);
        Keychain::deleteItem(Keychain::sessionKeyAccount);
        // The key held in memory is dropped only after its item is deleted.
        SecureCredentialManager::setSessionKey(std::nullopt);
        store_->deleteAll();
        AppLog::log("all data deleted");
    } catch (const KeychainError& error) {
        errorMessage_.set(std::string(error.what()));
        AppLog::log(std::string("delete all failed: ") + error.what());
    }
    // Refreshed after success and after a keyring failure alike, so hasPassword shows whether the
    // password item survived.
    refresh();
}

}  // namespace orvanta
