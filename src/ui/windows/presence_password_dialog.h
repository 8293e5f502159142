// The small modal dialog in which the user confirms with their password: the
// reason Orvanta asks, one field for the answer, "취소" and "확인".
//
// It answers exactly once: with the field's UTF-8 bytes when the user
// confirms (the button or Return), with nothing when the user cancels (the
// button, Escape, closing the window) or when the dialog goes away unanswered.
// The field is wiped and cleared as soon as its text has been taken.
//
//   auto* dialog = new PresencePasswordDialog(request, [](std::optional<SecureBytes> answer) { ... });
//   dialog->setAttribute(Qt::WA_DeleteOnClose);
//   dialog->open();
//
// User-interface thread only. The presence check's background thread reaches
// it through presenceDialogPrompt() (presence_dialog_prompt.h).
#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/core/secure_bytes.h"
#include "platform/keyring/presence_prompt.h"

namespace orvanta {

class PresencePasswordDialog final : public QDialog {
public:
    using AnswerHandler = std::function<void(std::optional<SecureBytes> answer)>;

    PresencePasswordDialog(const PresencePromptRequest& request, AnswerHandler onAnswer, QWidget* parent = nullptr);
    ~PresencePasswordDialog() override;

    // Confirms (true) or cancels (false), as the buttons do.
    void done(int result) override;

    QLabel& reasonLabel() { return *reason_; }
    QLineEdit& passwordField() { return *field_; }
    QPushButton& confirmButton() { return *confirmButton_; }
    QPushButton& cancelButton() { return *cancelButton_; }

private:
    // Layout, in points.
    static constexpr int dialogWidth = 340;
    static constexpr int inset = 20;
    static constexpr int rowSpacing = 12;

    void answer(std::optional<SecureBytes> value);

    AnswerHandler onAnswer_;
    QLabel* reason_;
    QLineEdit* field_;
    QPushButton* cancelButton_;
    QPushButton* confirmButton_;
};

}  // namespace orvanta
