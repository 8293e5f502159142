// The session, as the windows see it: three facts to show, the last error,
// and the actions that change what is stored or held.
//
// The controller mirrors whether the session is open, whether a sealed
// password is stored and whether Orvanta may type (the keyboard permission).
// It does not watch the session itself: `refresh` re-reads the first two, and
// every action calls it at its end (the panel calls it after locking). The
// permission is polled once a second while it is missing, and re-checked when
// the application comes to the front.
//
//   auto session = SessionController::create(accessibilityTrust);
//   spawn(session->unlockSession());                // asks the user on a background thread
//   bool stored = co_await session->savePassword(std::move(passwordUtf8));
//   session->deleteAllData();
//   if (auto text = session->errorMessage().get()) show(*text);
//
// Confined to the user-interface thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/secure_bytes.h"
#include "platform/input/accessibility_trust.h"
#include "runtime/observable.h"
#include "runtime/task.h"
#include "security/face_enrollment_store.h"

namespace orvanta {

class SessionController : public std::enable_shared_from_this<SessionController> {
public:
    // The reason shown when the user is asked to confirm.
    static constexpr const char* unlockReason = "오르반이 저장된 비밀번호와 얼굴 데이터를 사용하려고 합니다";
    // Posted (notificationHub) on this thread each time savePassword has stored a password.
    static constexpr const char* passwordDidSave = "SessionController.passwordDidSave";
    // Posted (notificationHub) on this thread when deleteAllData has deleted the stored password.
    static constexpr const char* passwordDidDelete = "SessionController.passwordDidDelete";

    // Reads the three facts and starts polling the permission while it is
    // missing. `accessibility` answers the permission and must outlive the
    // controller; `store` is the enrolled-face store that deleteAllData empties
    // (the shared one when none is given).
    static std::shared_ptr<SessionController> create(AccessibilityTrust& accessibility,
                                                     std::shared_ptr<FaceEnrollmentStore> store = nullptr);

    SessionController(const SessionController&) = delete;
    SessionController& operator=(const SessionController&) = delete;

    const Observable<bool>& isUnlocked() const { return isUnlocked_; }
    const Observable<bool>& hasPassword() const { return hasPassword_; }
    const Observable<std::optional<std::string>>& errorMessage() const { return errorMessage_; }
    const Observable<bool>& isAccessibilityTrusted() const { return isAccessibilityTrusted_; }
    const Observable<std::optional<TaskHandle>>& accessibilityPollTask() const { return accessibilityPollTask_; }

    // Re-reads the session state, the password item and the permission.
    void refresh();
    // Re-reads the permission; starts polling while it is missing.
    void refreshAccessibility();
    // Starts the once-a-second poll unless the permission is granted or a poll runs.
    void startAccessibilityPolling();
    // For the application shell: the application came to the front.
    void applicationDidBecomeActive();

    // Opens the session; the confirmation blocks a background thread, never
    // this one. A failure ends up in errorMessage and the log.
    Task<void> unlockSession();
    // Seals and stores the password (its UTF-8 bytes), opening the session
    // first when needed; true when stored, and passwordDidSave posted. The
    // bytes are wiped on every path.
    Task<bool> savePassword(SecureBytes password);
    // Deletes the password and key items, closes the session, and empties the
    // enrolled-face store and its file; a keyring failure stops it before the
    // key, the session and the faces. passwordDidDelete is posted once the
    // password item is gone.
    void deleteAllData();

private:
    SessionController(AccessibilityTrust& accessibility, std::shared_ptr<FaceEnrollmentStore> store);

    bool accessibilityTrusted() const;

    static Task<void> pollAccessibility(std::weak_ptr<SessionController> weak);
    static Task<void> unlockSessionTask(std::weak_ptr<SessionController> weak);
    static Task<bool> savePasswordTask(std::weak_ptr<SessionController> weak, SecureBytes password);

    AccessibilityTrust& accessibility_;
    std::shared_ptr<FaceEnrollmentStore> store_;
    Observable<bool> isUnlocked_{false};
    Observable<bool> hasPassword_{false};
    Observable<std::optional<std::string>> errorMessage_;
    Observable<bool> isAccessibilityTrusted_{false};
    Observable<std::optional<TaskHandle>> accessibilityPollTask_;
};

}  // namespace orvanta
