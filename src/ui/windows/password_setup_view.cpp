// The password window's fields, buttons, error line and save task.
#include "ui/windows/password_setup_view.h"

#include <utility>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "runtime/thread_checks.h"
#include "ui/widgets/content_size.h"
#include "ui/widgets/secret_text.h"
#include "ui/widgets/text_style.h"

namespace orvanta {

namespace {

// Shows the typed characters masked and sets the placeholder from a UTF-8 literal.
QLineEdit* secureField(const char* placeholder, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(QString::fromUtf8(placeholder));
    return field;
}

}  // namespace

// The session is shared and not owned alone: each save task keeps its own reference to it, so a
// save that is still running keeps the session alive even after this view is gone.
PasswordSetupView::PasswordSetupView(std::shared_ptr<SessionController> session, std::function<void()> dismiss,
                                     QWidget* parent)
    : QWidget(parent), session_(std::move(session)), dismiss_(std::move(dismiss)) {
    ORVANTA_ASSERT_MAIN_THREAD();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(inset, inset, inset, inset);
    stack->setSpacing(rowSpacing);

    auto* title = new QLabel(QString::fromUtf8("로그인 비밀번호"), this);
    applyTextStyle(*title, TextStyle::headline);
    stack->addWidget(title);

    auto* note = new QLabel(
        QString::fromUtf8("본인 인증으로 보호되는 키로 암호화해 이 컴퓨터의 키링에만 저장합니다. "
                          "네트워크로 전송되지 않습니다."),
        this);
    note->setWordWrap(true);
    applyTextStyle(*note, TextStyle::caption, LabelLevel::secondary);
    stack->addWidget(note);

    password_ = secureField("비밀번호", this);
    confirm_ = secureField("비밀번호 확인", this);
    stack->addWidget(password_);
    stack->addWidget(confirm_);

    error_ = new QLabel(this);
    error_->setWordWrap(true);
    applyTextStyle(*error_, TextStyle::caption);
    setTextColour(*error_, errorRed);
    stack->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancelButton_ = new QPushButton(QString::fromUtf8("취소"), this);
    // Turning off auto-default keeps Return from ever going to "취소".
    cancelButton_->setAutoDefault(false);
    saveButton_ = new QPushButton(QString::fromUtf8("저장"), this);
    saveButton_->setDefault(true);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(saveButton_);
    stack->addLayout(buttons);

    // Any edit in either field rechecks whether saving is allowed.
    QObject::connect(password_, &QLineEdit::textChanged, this, [this] { updateSaveButton(); });
    QObject::connect(confirm_, &QLineEdit::textChanged, this, [this] { updateSaveButton(); });
    QObject::connect(cancelButton_, &QPushButton::clicked, this, [this] { this->dismiss(); });
    QObject::connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });

    // Every change of the session's error message reruns showError. The subscription handle is
    // held in errorWatch_.
    errorWatch_ = session_->errorMessage().subscribe([this] { showError(); });
    // At the start both fields are empty, so "저장" is disabled. showError displays any error the
    // session already holds.
    updateSaveButton();
    showError();
}

// Example: "abc" and "abc " do not match, and two empty fields never allow saving.
bool PasswordSetupView::canSave() const {
    // Exactly equal, character for character: nothing is trimmed.
    return !password_->text().isEmpty() && confirm_->text() == password_->text();
}

void PasswordSetupView::updateSaveButton() { saveButton_->setEnabled(canSave()); }

// With no message, the label is emptied and hidden. Hiding or showing the label changes the
// height, so the view is fitted again.
void PasswordSetupView::showError() {
    const std::optional<std::string>& message = session_->errorMessage().get();
    error_->setText(message ? QString::fromStdString(*message) : QString());
    error_->setVisible(message.has_value());
    fitHeightToWidth(*this, windowWidth);
}

// Return and keypad Enter both call save directly. save checks its own rules, so the key does
// nothing while the fields do not match.
void PasswordSetupView::keyPressEvent(QKeyEvent* event) {
    // The fields leave Return to the window, where it presses the default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        save();
        event->accept();
        return;
    }
    // All other keys take the normal QWidget path.
    QWidget::keyPressEvent(event);
}

void PasswordSetupView::save() {
    ORVANTA_ASSERT_MAIN_THREAD();
    // This check is needed because a key press can arrive while "저장" is disabled.
    if (!canSave()) return;
    // Each press starts its own task; the fields stay as they are meanwhile.
    spawn(saveTask(QPointer<PasswordSetupView>(this), session_, utf8SecureBytes(password_->text())));
}

// The view is held through a QPointer, so if the view is deleted while the save is awaited, the
// pointer becomes null and the result is dropped. The password is moved into savePassword and is
// not kept here.
Task<void> PasswordSetupView::saveTask(QPointer<PasswordSetupView> view, std::shared_ptr<SessionController> session,
                                       SecureBytes password) {
    const bool stored = co_await session->savePassword(std::move(password));
    if (view) view->finishSave(stored);
}

void PasswordSetupView::finishSave(bool saved) {
    // saved_ records the result of the most recent save to finish; several presses can finish in
    // any order.
    saved_ = saved;
    // A failure leaves the typed text for another attempt; the session's error text says why.
    if (!saved) return;
    // The fields are wiped only on success, and before dismissing, so the typed secret does not
    // stay in the widgets.
    wipeAndClear(*password_);
    wipeAndClear(*confirm_);
    dismiss();
}

// When a dismiss handler was given, it is called. Otherwise the top-level window holding this view
// is closed.
void PasswordSetupView::dismiss() {
    if (dismiss_) {
        dismiss_();
    } else {
        window()->close();
    }
}

}  // namespace orvanta
