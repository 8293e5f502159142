// The content of the window "얼굴 등록": the guided face enrollment.
//
// One column 440 wide, 28 from every edge, its parts 20 apart:
//   - the preview area, a square of S = 1.12 × 280 + 8: the intro
//     illustration before the scan; then the live camera picture in a rounded
//     square with corner brackets (positioning), in a circle inside the tick
//     ring (scanning), frosted inside a green rim (a pass complete, done);
//     changes of phase move between these over 0.35 s, ease-in-out;
//   - the controller's prompt and hint, cross-fading when they change, in a
//     block 64 high;
//   - in the intro of an added environment only, a caption saying so;
//   - the error line, red, while the controller has an error;
//   - the buttons of the phase, in an area S + 40 wide and 64 high. The
//     prominent button answers Return.
//
// The view owns its EnrollmentController. When it comes on screen it tells
// the host that enrollment is on and starts its task: cancel any scan, reset
// the controller, check that the session is open and that a recognition
// pipeline exists (else the error line says which and the camera stays off),
// then run the capture loop. When it leaves the screen the host hears that
// enrollment is off, the controller stops and releases the camera, and the
// task is cancelled. Windows minimised and restored neither stop nor restart
// it.
//
//   auto view = new EnrollmentView(std::make_shared<CoordinatorEnrollmentHost>(coordinator), session, haptics);
//   view->show();                 // a window titled "얼굴 등록"
//
// User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPushButton>
#include <QWidget>

#include "enrollment/enrollment_controller.h"
#include "platform/ui/haptics.h"
#include "runtime/subscription.h"
#include "runtime/task.h"
#include "security/session_controller.h"
#include "ui/enrollment/enrollment_host.h"
#include "ui/widgets/executor_animation.h"

class QLabel;
class QStackedWidget;

namespace orvanta {

class BracketFrame;
class CameraPreview;
class CrossFadeLabel;
class FrostedDisc;
class IntroIllustration;
class PoseRing;

class EnrollmentView final : public QWidget {
public:
    static constexpr const char* title = "얼굴 등록";
    static constexpr const char* sessionClosedText = "먼저 메뉴에서 인증해 세션을 열어 주세요.";
    static constexpr const char* noPipelineText = "얼굴 인식 모델을 불러오지 못했습니다.";
    static constexpr const char* addsEnvironmentText =
        "지금 조명·자리에서 추가 등록합니다. 기존 등록은 그대로 두고, 둘 중 하나만 맞아도 열립니다.";

    static constexpr double defaultPreviewSize = 280;
    static constexpr int ringTickCount = 64;
    static constexpr Duration phaseAnimationDuration = std::chrono::milliseconds(350);

    // `haptics` must outlive the view. `dismiss` closes the window; by default
    // the view closes the window it is in.
    EnrollmentView(std::shared_ptr<EnrollmentHost> host, std::shared_ptr<SessionController> session,
                   Haptics& haptics, std::function<void()> dismiss = {}, QWidget* parent = nullptr,
                   double previewSize = defaultPreviewSize);
    ~EnrollmentView() override;

    const std::shared_ptr<EnrollmentController>& controller() const { return controller_; }
    double previewSize() const { return previewSize_; }
    // The side of the ring and of the preview area.
    double ringSide() const { return previewSize_ * 1.12 + 8; }

    // The buttons' actions.
    void start();
    void cancel();
    void finish();

    // The task started when the view came on screen (empty before, and after it left).
    const std::optional<TaskHandle>& task() const { return task_; }

    // Parts of the view, for tests and assistive technology.
    CameraPreview& cameraPreview() const { return *preview_; }
    PoseRing& poseRing() const { return *ring_; }
    // The button the phase shows with this text, or nullptr.
    QPushButton* button(const QString& text) const;
    // The prominent button of the phase shown, or nullptr.
    QPushButton* defaultButton() const;
    QString promptText() const;
    QString hintText() const;
    // The caption and the error line, empty while hidden.
    QString captionText() const;
    QString errorText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // How much of each layer of the preview area shows, and the picture's corner radius.
    struct Look {
        double illustration = 0;
        double preview = 0;
        double brackets = 0;
        double ring = 0;
        double frost = 0;
        double cornerRadius = 0;
    };

    static Task<void> prepareAndRun(std::shared_ptr<EnrollmentHost> host, std::shared_ptr<SessionController> session,
                                    std::shared_ptr<EnrollmentController> controller);

    void buildPreviewArea(QWidget* area);
    QWidget* buildPromptBlock();
    QWidget* buildButtonArea();
    void appeared();
    void disappeared();

    void phaseChanged();
    void applyLook(const Look& look);
    Look targetLook() const;
    void updateTexts();
    void updateCaption();
    void updateError();
    void updatePartialCircleButton();

    std::shared_ptr<EnrollmentHost> host_;
    std::shared_ptr<SessionController> session_;
    std::shared_ptr<EnrollmentController> controller_;
    std::function<void()> dismiss_;
    const double previewSize_;

    IntroIllustration* illustration_ = nullptr;
    CameraPreview* preview_ = nullptr;
    BracketFrame* brackets_ = nullptr;
    PoseRing* ring_ = nullptr;
    FrostedDisc* frost_ = nullptr;
    CrossFadeLabel* prompt_ = nullptr;
    CrossFadeLabel* hint_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* error_ = nullptr;
    QStackedWidget* buttons_ = nullptr;
    QPushButton* partialCircleButton_ = nullptr;

    Look shownLook_;
    Look fromLook_;
    ExecutorAnimation phaseAnimation_;

    bool onScreen_ = false;
    std::optional<TaskHandle> task_;
    std::vector<Subscription> watches_;
};

}  // namespace orvanta
