// The content of the window "비밀번호 저장": the user's login password, typed
// twice and handed to the session controller, which seals it and stores it in
// the keyring.
//
//   ┌──────────────────────────────────────────────┐  360 wide, 20 inset,
//   │ 로그인 비밀번호                              │  12 between rows
//   │ 본인 인증으로 보호되는 키로 암호화해 …       │
//   │ [비밀번호                                  ] │
//   │ [비밀번호 확인                             ] │
//   │ the session's error text, in red (if any)    │
//   │                             [취소]  [저장]   │
//   └──────────────────────────────────────────────┘
//
// "저장" (also Return, from either field) is enabled only while the password
// is not empty and the confirmation equals it exactly. Saving hands the
// password's UTF-8 bytes to SessionController::savePassword in a task on this
// thread; the window stays as it is meanwhile. When the controller stored it,
// both fields are wiped and the window is dismissed; otherwise the fields keep
// their text and the controller's error text shows. The view never reads a
// stored password back and keeps no copy of the typed one beyond its fields.
//
//   auto* view = new PasswordSetupView(session, [window] { window->close(); });
//
// User-interface thread only.
#pragma once

#include <functional>
#include <memory>

#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "runtime/subscription.h"
#include "runtime/task.h"
#include "security/session_controller.h"

namespace orvanta {

class PasswordSetupView final : public QWidget {
public:
    // `dismiss` closes the window; without one, the view closes its own window.
    PasswordSetupView(std::shared_ptr<SessionController> session, std::function<void()> dismiss = {},
                      QWidget* parent = nullptr);

    // Whether the last save stored the password.
    bool saved() const { return saved_; }

    // Starts a save when "저장" is enabled, as the button and Return do.
    void save();

    QLineEdit& passwordField() { return *password_; }
    QLineEdit& confirmField() { return *confirm_; }
    QPushButton& saveButton() { return *saveButton_; }
    QPushButton& cancelButton() { return *cancelButton_; }
    QLabel& errorLabel() { return *error_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Layout, in points.
    static constexpr int windowWidth = 360;
    static constexpr int inset = 20;
    static constexpr int rowSpacing = 12;

    static Task<void> saveTask(QPointer<PasswordSetupView> view, std::shared_ptr<SessionController> session,
                               SecureBytes password);

    bool canSave() const;
    void updateSaveButton();
    void showError();
    void finishSave(bool saved);
    void dismiss();

    std::shared_ptr<SessionController> session_;
    std::function<void()> dismiss_;
    bool saved_ = false;

    QLineEdit* password_;
    QLineEdit* confirm_;
    QLabel* error_;
    QPushButton* cancelButton_;
    QPushButton* saveButton_;
    Subscription errorWatch_;
};

}  // namespace orvanta
