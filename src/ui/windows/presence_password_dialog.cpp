// The password dialog of the presence check.
#include "ui/windows/presence_password_dialog.h"

#include <utility>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "runtime/thread_checks.h"
#include "ui/widgets/content_size.h"
#include "ui/widgets/secret_text.h"
#include "ui/widgets/text_style.h"

namespace orvanta {

namespace {

// The module's question as a placeholder: "Password: " reads "Password".
QString placeholderOf(const std::string& message) {
    // Trims before chopping so the space after a colon does not hide it, chops every trailing
    // ASCII or full-width (U+FF1A) colon, then trims again; for example, "Password: " becomes
    // "Password:", then "Password".
    QString text = QString::fromStdString(message).trimmed();
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A))) text.chop(1);
    text = text.trimmed();
    // A message that is empty, or only colons and spaces, falls back to the fixed placeholder.
    return text.isEmpty() ? QString::fromUtf8("비밀번호") : text;
}

}  // namespace

PresencePasswordDialog::PresencePasswordDialog(const PresencePromptRequest& request, AnswerHandler onAnswer,
                                               QWidget* parent)
    : QDialog(parent), onAnswer_(std::move(onAnswer)) {
    ORVANTA_ASSERT_MAIN_THREAD();
    setWindowTitle(QString::fromUtf8("본인 인증"));
    setModal(true);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(inset, inset, inset, inset);
    stack->setSpacing(rowSpacing);

    auto* title = new QLabel(QString::fromUtf8("본인 인증"), this);
    applyTextStyle(*title, TextStyle::headline);
    stack->addWidget(title);

    reason_ = new QLabel(QString::fromStdString(request.reason), this);
    reason_->setWordWrap(true);
    applyTextStyle(*reason_, TextStyle::callout, LabelLevel::secondary);
    stack->addWidget(reason_);

    field_ = new QLineEdit(this);
    // The field shows the typed text only when the request asks for echo; otherwise it is masked.
    field_->setEchoMode(request.echo ? QLineEdit::Normal : QLineEdit::Password);
    field_->setPlaceholderText(placeholderOf(request.message));
    stack->addWidget(field_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancelButton_ = new QPushButton(QString::fromUtf8("취소"), this);
    // Without auto-default, focusing "취소" does not make it the default, so Return still confirms.
    cancelButton_->setAutoDefault(false);
    confirmButton_ = new QPushButton(QString::fromUtf8("확인"), this);
    confirmButton_->setDefault(true);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(confirmButton_);
    stack->addLayout(buttons);

    QObject::connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(confirmButton_, &QPushButton::clicked, this, &QDialog::accept);

    fitHeightToWidth(*this, dialogWidth);
    field_->setFocus();
}

// After done() has answered, this call finds no handler and does nothing.
PresencePasswordDialog::~PresencePasswordDialog() {
    // Gone without an answer: the user did not confirm.
    answer(std::nullopt);
}

void PresencePasswordDialog::done(int result) {
    if (result == QDialog::Accepted) {
        // The bytes are taken first, then the field is wiped, and only then is the answer handed
        // on, so the field no longer holds the text while the handler runs.
        SecureBytes typed = utf8SecureBytes(field_->text());
        wipeAndClear(*field_);
        answer(std::move(typed));
    } else {
        wipeAndClear(*field_);
        answer(std::nullopt);
    }
    // Closing comes after answering; with WA_DeleteOnClose the later destructor's answer is then a
    // no-op.
    QDialog::done(result);
}

void PresencePasswordDialog::answer(std::optional<SecureBytes> value) {
    // The handler is moved out before it is called, so every later call (destructor, a second
    // done) finds it empty: one answer only.
    AnswerHandler handler = std::exchange(onAnswer_, nullptr);
    if (handler) handler(std::move(value));
}

}  // namespace orvanta
