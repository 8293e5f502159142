// EnrollmentView: the layout, the phase transitions, the buttons and the
// task that starts the enrollment.
#include "ui/enrollment/enrollment_view.h"

#include <cmath>

#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/enrollment/bracket_frame.h"
#include "ui/enrollment/camera_preview.h"
#include "ui/widgets/cross_fade_label.h"
#include "ui/enrollment/frosted_disc.h"
#include "ui/enrollment/intro_illustration.h"
#include "ui/enrollment/pose_ring.h"

namespace orvanta {

namespace {

using Phase = EnrollmentController::Phase;

constexpr int columnWidth = 440;
constexpr int inset = 28;
constexpr int columnSpacing = 20;
constexpr int promptBlockHeight = 64;
constexpr int promptSpacing = 6;
constexpr int captionWidth = 300;
constexpr int buttonAreaHeight = 64;
constexpr double positioningCornerRadius = 28;
// The brackets sit this far inside the picture on every side.
constexpr double bracketInset = 26;

// The text styles, in pixels.
constexpr int title3Size = 15;
constexpr int calloutSize = 12;
constexpr int captionSize = 10;

const QColor accentColour(0, 122, 255);  // the system blue
const QColor errorColour(255, 59, 48);   // the system red

QString qText(const std::string& text) { return QString::fromStdString(text); }

QFont sized(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QColor secondaryColour(const QPalette& palette) {
    QColor colour = palette.color(QPalette::WindowText);
    // Half-transparent window text, used for the hint and the caption.
    colour.setAlphaF(0.5f);
    return colour;
}

// CSS rgba takes alpha as 0–1, so alphaF is used: alpha 90 of 255 is written as about 0.35.
QString cssColour(const QColor& colour) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF());
}

// The prominent style: filled with the accent colour.
void makeProminent(QPushButton& button) {
    button.setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                        " border-radius: 6px; padding: 5px 16px; }"
                                        "QPushButton:pressed { background-color: %2; }"
                                        "QPushButton:disabled { background-color: %3; }")
                             .arg(cssColour(accentColour), cssColour(accentColour.darker(120)),
                                  cssColour(QColor(0, 122, 255, 90))));
}

// The link style: accent-coloured text without a border, grey when disabled.
void makeLink(QPushButton& button, const QFont& font) {
    button.setFont(font);
    button.setFlat(true);
    button.setCursor(Qt::PointingHandCursor);
    button.setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent;"
                                        " padding: 2px 4px; }"
                                        "QPushButton:disabled { color: %2; }")
                             .arg(cssColour(accentColour), cssColour(QColor(128, 128, 128, 160))));
}

// A layer of the preview area whose opacity the phase transition moves; hidden while transparent.
template <class Layer>
void setOpacity(Layer& layer, double opacity) {
    layer.setOpacity(opacity);
    // A layer at opacity 0 is hidden, so it is not painted at all.
    layer.setVisible(opacity > 0);
}

// Linear blend: mix(28, 140, 0.5) is 84.
double mix(double from, double to, double progress) { return from + (to - from) * progress; }

}  // namespace

EnrollmentView::EnrollmentView(std::shared_ptr<EnrollmentHost> host, std::shared_ptr<SessionController> session,
                               Haptics& haptics, std::function<void()> dismiss, QWidget* parent, double previewSize)
    : QWidget(parent), host_(std::move(host)), session_(std::move(session)),
      controller_(EnrollmentController::create(haptics)), dismiss_(std::move(dismiss)), previewSize_(previewSize),
      phaseAnimation_(phaseAnimationDuration, ExecutorAnimation::easeInOut, [this](double progress) {
          // Runs on each animation tick with eased progress. It blends from the look captured at
          // the phase change to the target of the current phase. The target is read on every tick.
          const Look to = targetLook();
          Look look;
          look.illustration = mix(fromLook_.illustration, to.illustration, progress);
          look.preview = mix(fromLook_.preview, to.preview, progress);
          look.brackets = mix(fromLook_.brackets, to.brackets, progress);
          look.ring = mix(fromLook_.ring, to.ring, progress);
          look.frost = mix(fromLook_.frost, to.frost, progress);
          look.cornerRadius = mix(fromLook_.cornerRadius, to.cornerRadius, progress);
          applyLook(look);
      }) {
    setWindowTitle(QString::fromUtf8(title));
    if (!dismiss_) {
        // The default dismissal closes the top-level window holding the view.
        dismiss_ = [this] { window()->close(); };
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(columnSpacing);
    // The window takes the layout's size and cannot be resized.
    column->setSizeConstraint(QLayout::SetFixedSize);

    // With the default preview size, 280 × 1.12 + 8 = 321.6, which rounds to 322.
    const int side = static_cast<int>(std::lround(ringSide()));
    auto* area = new QWidget(this);
    area->setFixedSize(side, side);
    buildPreviewArea(area);
    column->addWidget(area, 0, Qt::AlignHCenter);

    column->addWidget(buildPromptBlock(), 0, Qt::AlignHCenter);

    caption_ = new QLabel(QString::fromUtf8(addsEnvironmentText), this);
    caption_->setFont(sized(font(), captionSize));
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setWordWrap(true);
    caption_->setFixedWidth(captionWidth);
    // The height is fixed to the caption's text wrapped at 300 pixels.
    caption_->setFixedHeight(caption_->heightForWidth(captionWidth));
    caption_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColour(secondaryColour(palette()))));
    column->addWidget(caption_, 0, Qt::AlignHCenter);

    error_ = new QLabel(this);
    error_->setFont(sized(font(), captionSize));
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    error_->setFixedWidth(columnWidth);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColour(errorColour)));
    column->addWidget(error_, 0, Qt::AlignHCenter);

    column->addWidget(buildButtonArea(), 0, Qt::AlignHCenter);


    // Each subscription is kept in `watches_` for the life of the view.
    const EnrollmentController& controller = *controller_;
    watches_.push_back(controller.phase().subscribe([this] { phaseChanged(); }));
    watches_.push_back(controller.prompt().subscribe([this] { updateTexts(); }));
    watches_.push_back(controller.hint().subscribe([this] { updateTexts(); }));
    watches_.push_back(controller.errorMessage().subscribe([this] { updateError(); }));
    watches_.push_back(controller.filledTicks().subscribe([this] { ring_->setFilledTicks(controller_->filledTicks().get()); }));
    watches_.push_back(controller.passSampleCount().subscribe([this] { updatePartialCircleButton(); }));
    watches_.push_back(host_->enrollmentAddsEnvironment().subscribe([this] { updateCaption(); }));

    // The initial texts and ticks are set with a second argument of false, whereas later updates
    // use the default.
    prompt_->setText(qText(controller.prompt().get()), false);
    hint_->setText(qText(controller.hint().get()), false);
    ring_->setFilledTicks(controller.filledTicks().get(), false);
    // The first look is applied without animation and recorded as shown, so the first phase change
    // animates from it.
    shownLook_ = targetLook();
    applyLook(shownLook_);
    // The page index is the phase's value; the pages are built in phase order.
    buttons_->setCurrentIndex(static_cast<int>(controller.phase().get()));
    updateCaption();
    updateError();
    updatePartialCircleButton();
}

EnrollmentView::~EnrollmentView() {
    // A view destroyed while still on screen runs the leave steps. The host hears that enrollment
    // is off, the camera is released and the task is cancelled.
    if (onScreen_) disappeared();
}

void EnrollmentView::buildPreviewArea(QWidget* area) {
    const int side = area->width();
    const int preview = static_cast<int>(std::lround(previewSize_));
    // The preview is centred in the area: with a side of 322 and a preview of 280, it starts at
    // (21, 21).
    const QRect previewRect((side - preview) / 2, (side - preview) / 2, preview, preview);

    illustration_ = new IntroIllustration(previewSize_, area);
    illustration_->setGeometry(area->rect());

    preview_ = new CameraPreview(host_->cameraManager(), area);
    preview_->setGeometry(previewRect);

    brackets_ = new BracketFrame(area);
    const int bracket = static_cast<int>(bracketInset);
    // The bracket rectangle is the preview shrunk by 26 on each side, 228 square at (47, 47) by
    // default; BracketFrame turns it into its widget geometry.
    brackets_->setGeometry(BracketFrame::widgetRect(previewRect.adjusted(bracket, bracket, -bracket, -bracket)));

    ring_ = new PoseRing(ringTickCount, area);
    ring_->setGeometry(area->rect());

    // Siblings created later paint above earlier ones, so the frost covers the ring, brackets,
    // picture and illustration. The frost is given the preview and the camera manager.
    frost_ = new FrostedDisc(*preview_, host_->cameraManager(), area);
    const int grow = FrostedDisc::rimGrowth / 2;
    // Half the rim growth goes on each side, so the disc exceeds the preview by about `rimGrowth`
    // in total (integer division).
    frost_->setGeometry(previewRect.adjusted(-grow, -grow, grow, grow));
}

QWidget* EnrollmentView::buildPromptBlock() {
    auto* block = new QWidget(this);
    block->setFixedSize(columnWidth, promptBlockHeight);
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(promptSpacing);
    prompt_ = new CrossFadeLabel(sized(font(), title3Size, QFont::DemiBold), palette().color(QPalette::WindowText), block);
    hint_ = new CrossFadeLabel(sized(font(), calloutSize), secondaryColour(palette()), block);
    // The stretches above and below centre the prompt and hint vertically in the fixed-height
    // block.
    stack->addStretch(1);
    stack->addWidget(prompt_);
    stack->addWidget(hint_);
    stack->addStretch(1);
    return block;
}

QWidget* EnrollmentView::buildButtonArea() {
    buttons_ = new QStackedWidget(this);
    // 322 + 40 = 362 pixels wide with the default preview size.
    buttons_->setFixedSize(static_cast<int>(std::lround(ringSide() + 40)), buttonAreaHeight);

    // Each page is appended to the stack, so its index is its creation order. That order must
    // match the phase values used by setCurrentIndex.
    const auto page = [this](auto* layout) {
        auto* widget = new QWidget(buttons_);
        widget->setLayout(layout);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setAlignment(Qt::AlignCenter);
        buttons_->addWidget(widget);
        return widget;
    };
    const auto button = [](const char* text, QWidget* pageWidget, auto action) {
        auto* pushButton = new QPushButton(QString::fromUtf8(text), pageWidget);
        // Without auto-default, focus does not make a button the default; Return is handled in
        // keyPressEvent instead.
        pushButton->setAutoDefault(false);
        pushButton->setMinimumWidth(pushButton->sizeHint().width() + 16);
        // The page is the connection's context, so the action is disconnected when the page is
        // destroyed.
        QObject::connect(pushButton, &QPushButton::clicked, pageWidget, action);
        return pushButton;
    };

    // The pages follow the order of the phases.
    {
        auto* layout = new QHBoxLayout;
        QWidget* intro = page(layout);
        QPushButton* startButton = button("시작하기", intro, [this] { start(); });
        makeProminent(*startButton);
        layout->addWidget(startButton);
    }
    {
        auto* layout = new QHBoxLayout;
        QWidget* positioning = page(layout);
        layout->addWidget(button("취소", positioning, [this] { cancel(); }));
    }
    {
        auto* layout = new QVBoxLayout;
        QWidget* scanning = page(layout);
        layout->setSpacing(8);
        partialCircleButton_ =
            button("접근성 옵션: 부분 원으로 설정", scanning, [this] { controller_->acceptPartialCircle(); });
        makeLink(*partialCircleButton_, sized(font(), calloutSize));
        layout->addWidget(partialCircleButton_, 0, Qt::AlignHCenter);
        layout->addWidget(button("취소", scanning, [this] { cancel(); }), 0, Qt::AlignHCenter);
    }
    // The loop builds the last two pages in this order. "계속" goes to the second pass and "완료"
    // commits. Both pages also offer a rescan.
    for (const char* next : {"계속", "완료"}) {
        auto* layout = new QHBoxLayout;
        QWidget* complete = page(layout);
        layout->setSpacing(10);
        layout->addWidget(button("다시 스캔하기", complete, [this] { controller_->rescan(); }));
        const bool isDone = std::string_view(next) == "완료";
        QPushButton* prominent = isDone ? button(next, complete, [this] { finish(); })
                                        : button(next, complete, [this] { controller_->continueToSecondPass(); });
        makeProminent(*prominent);
        layout->addWidget(prominent);
    }
    return buttons_;
}

void EnrollmentView::start() {
    // Only the intro can start positioning, so a repeated click or Return in another phase does
    // nothing.
    if (controller_->phase().get() == Phase::intro) controller_->startPositioning();
}

void EnrollmentView::cancel() {
    // The controller stops and releases the camera before the window is dismissed.
    controller_->stop(*host_->cameraManager());
    dismiss_();
}

void EnrollmentView::finish() {
    // If the commit fails, the window stays open and the controller keeps running.
    if (!controller_->commit(host_->pipeline().get(), host_->enrollmentAddsEnvironment().get())) return;
    controller_->stop(*host_->cameraManager());
    dismiss_();
}

// The coroutine is static and takes its shared pointers by value, so it holds host, session and
// controller while suspended and never touches `this`.
Task<void> EnrollmentView::prepareAndRun(std::shared_ptr<EnrollmentHost> host,
                                         std::shared_ptr<SessionController> session,
                                         std::shared_ptr<EnrollmentController> controller) {
    // Cancelling the scan first releases the camera it holds before enrollment uses it.
    host->cancelScan();
    controller->reset();
    // A closed session or a missing pipeline ends the task with an error before the capture loop
    // starts, so the camera stays off.
    if (!session->isUnlocked().get()) {
        controller->setErrorMessage(std::string(sessionClosedText));
        co_return;
    }
    std::shared_ptr<const FaceRecognitionPipeline> pipeline = host->pipeline().get();
    if (!pipeline) {
        controller->setErrorMessage(std::string(noPipelineText));
        co_return;
    }
    // The task stays suspended here until the capture loop returns or the task is cancelled.
    co_await controller->runCaptureLoop(host->cameraManager(), std::move(pipeline));
}

void EnrollmentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Restoring a minimised window is no new appearance.
    if (event->spontaneous() || onScreen_) return;
    appeared();
}

void EnrollmentView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The hide counterpart: minimising is spontaneous and is ignored, and `onScreen_` prevents a
    // second leave.
    if (event->spontaneous() || !onScreen_) return;
    disappeared();
}

void EnrollmentView::appeared() {
    onScreen_ = true;
    host_->setIsEnrolling(true);
    // The handle is kept so that disappeared can cancel the task.
    task_ = spawn(prepareAndRun(host_, session_, controller_));
}

void EnrollmentView::disappeared() {
    onScreen_ = false;
    host_->setIsEnrolling(false);
    // The controller is stopped before the task is cancelled, so the camera is released even while
    // the loop is suspended.
    controller_->stop(*host_->cameraManager());
    if (task_) task_->cancel();
    task_.reset();
}

void EnrollmentView::keyPressEvent(QKeyEvent* event) {
    // Both the main Return key and the keypad Enter are accepted.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Only an enabled prominent button is clicked; otherwise the key goes to the default
        // handling.
        if (QPushButton* prominent = defaultButton(); prominent && prominent->isEnabled()) {
            prominent->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

QPushButton* EnrollmentView::button(const QString& text) const {
    // Only the current page is searched. "취소" appears on two pages, but this returns the button of
    // the phase shown.
    for (QPushButton* candidate : buttons_->currentWidget()->findChildren<QPushButton*>()) {
        if (candidate->text() == text) return candidate;
    }
    return nullptr;
}

QPushButton* EnrollmentView::defaultButton() const {
    // The positioning and scanning phases have no prominent button, so Return does nothing there.
    switch (controller_->phase().get()) {
    case Phase::intro:
        return button(QString::fromUtf8("시작하기"));
    case Phase::firstPassComplete:
        return button(QString::fromUtf8("계속"));
    case Phase::done:
        return button(QString::fromUtf8("완료"));
    case Phase::positioning:
    case Phase::scanning:
        break;
    }
    return nullptr;
}

QString EnrollmentView::promptText() const { return prompt_->text(); }
QString EnrollmentView::hintText() const { return hint_->text(); }
// isVisibleTo(this) checks visibility relative to the view, so the answer is right even before the
// window is shown.
QString EnrollmentView::captionText() const { return caption_->isVisibleTo(this) ? caption_->text() : QString(); }
QString EnrollmentView::errorText() const { return error_->isVisibleTo(this) ? error_->text() : QString(); }

EnrollmentView::Look EnrollmentView::targetLook() const {
    Look look;
    const Phase phase = controller_->phase().get();
    // Example: scanning shows the picture and the ring at opacity 1 with radius previewSize / 2 =
    // 140, which gives a circle.
    look.illustration = phase == Phase::intro ? 1 : 0;
    look.preview = phase == Phase::intro ? 0 : 1;
    look.brackets = phase == Phase::positioning ? 1 : 0;
    look.ring = phase == Phase::scanning ? 1 : 0;
    look.frost = phase == Phase::firstPassComplete || phase == Phase::done ? 1 : 0;
    // The intro also uses 28, so a picture that fades in at positioning already has the
    // rounded-square shape.
    look.cornerRadius = phase == Phase::positioning || phase == Phase::intro ? positioningCornerRadius : previewSize_ / 2;
    return look;
}

void EnrollmentView::applyLook(const Look& look) {
    shownLook_ = look;
    setOpacity(*illustration_, look.illustration);
    setOpacity(*preview_, look.preview);
    setOpacity(*brackets_, look.brackets);
    setOpacity(*ring_, look.ring);
    setOpacity(*frost_, look.frost);
    // The corner radius is the one non-opacity part of the look and goes to the camera picture.
    preview_->setCornerRadius(look.cornerRadius);
}

void EnrollmentView::phaseChanged() {
    fromLook_ = shownLook_;
    // A picture that comes into view takes its new shape at once; one already shown reshapes.
    if (fromLook_.preview == 0) fromLook_.cornerRadius = targetLook().cornerRadius;
    // The buttons switch at once, while the layers take the full animation to change.
    buttons_->setCurrentIndex(static_cast<int>(controller_->phase().get()));
    updateCaption();
    updatePartialCircleButton();
    // Restarting from the shown look means a phase change during a running transition continues
    // from the partly blended state without a jump.
    phaseAnimation_.start();
}

void EnrollmentView::updateTexts() {
    prompt_->setText(qText(controller_->prompt().get()));
    hint_->setText(qText(controller_->hint().get()));
}

void EnrollmentView::updateCaption() {
    // The caption appears only in the intro, and only while the host's add-environment flag is
    // true; both changes call this.
    caption_->setVisible(controller_->phase().get() == Phase::intro && host_->enrollmentAddsEnvironment().get());
}

void EnrollmentView::updateError() {
    const std::optional<std::string>& message = controller_->errorMessage().get();
    error_->setText(message ? qText(*message) : QString());
    // The height is recomputed for the new message wrapped at 440 pixels. It is left unchanged
    // when the message clears, because the label is then hidden.
    if (message) error_->setFixedHeight(error_->heightForWidth(columnWidth));
    error_->setVisible(message.has_value());
}

void EnrollmentView::updatePartialCircleButton() {
    // The button is enabled only while scanning with at least the minimum number of samples. Phase
    // changes and sample-count changes both call this.
    partialCircleButton_->setEnabled(controller_->phase().get() == Phase::scanning &&
                                     controller_->passSampleCount().get() >=
                                         EnrollmentController::minimumSamplesForPartialCircle);
}

}  // namespace orvanta
