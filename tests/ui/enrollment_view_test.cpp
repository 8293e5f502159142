// The enrollment window's behaviour on the offscreen platform and virtual
// time: the start checks and their texts, the camera claimed only when both
// pass, the host told while enrolling, the buttons of each phase driving the
// controller, the commit behind "완료", stopping when the window goes, and the
// phase transition of the picture's shape.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QPushButton>
#include <QString>

#include "enrollment_window_fixture.h"
#include "ui/enrollment/camera_preview.h"
#include "ui/enrollment/pose_ring.h"

namespace orvanta::testing {
namespace {

using namespace std::chrono_literals;

// Every Korean text the tests compare against is a UTF-8 literal, so each one goes through this
// helper before it is compared with the window's QStrings.
QString q(const char* text) { return QString::fromUtf8(text); }

// Hands a key press to `widget` itself, from a keyboard of the test's own:
// going through the application would make Qt's shared keyboard device,
// which outlives the test program's static application and crashes its exit.
void pressKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The device lives on the stack and is destroyed when the function returns; that is fine
    // because event() below handles the press synchronously, before the return.
    const QInputDevice keyboard(QStringLiteral("test keyboard"), 1, QInputDevice::DeviceType::Keyboard);
    // The press carries no text, is not an auto-repeat and counts as one press; the key and the
    // modifiers are what the tests vary.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, 0, 0, 0, QString(), false, 1, &keyboard);
    // QWidget::event is protected, but QObject::event is public, so the call goes through a
    // QObject reference and virtual dispatch still reaches the widget's own override.
    static_cast<QObject&>(widget).event(&press);
}

// Tells the enrollment's claim apart from other users of the camera by the owner token. It must be
// set and lie below INT64_MIN / 2, so a running camera owned by the test scan's token 7 (used
// below) fails the check, as would any non-negative token.
bool enrollmentHoldsTheCamera(const CameraManager& camera) {
    return camera.isRunning().get() && camera.ownerToken().get() &&
           *camera.ownerToken().get() < std::numeric_limits<std::int64_t>::min() / 2;
}

// The window is only made here, never shown, so the start checks have not run yet.
TEST_F(EnrollmentWindowTest, TheWindowIsTitledAndStartsInTheIntro) {
    EnrollmentView& window = makeView();
    EXPECT_EQ(window.windowTitle(), q("얼굴 등록"));
    EXPECT_EQ(window.promptText(), q("얼굴 등록 방법"));
    EXPECT_EQ(window.hintText(), q(EnrollmentController::introHint));
    ASSERT_NE(window.defaultButton(), nullptr);
    EXPECT_EQ(window.defaultButton()->text(), q("시작하기"));
    // No task exists before the first appearance.
    EXPECT_FALSE(window.task());
    EXPECT_EQ(host->cancelScanCalls, 0);  // nothing happens before the window is on screen
}

// One row for each of the four combinations of an open session and a loaded pipeline, and the
// error line the window must show for that row.
struct StartCheckCase {
    const char* name;
    bool sessionOpen;
    bool hasPipeline;
    const char* errorLine;  // nullptr: no error, the enrollment runs
};

class EnrollmentStartChecksTest : public EnrollmentWindowTest, public ::testing::WithParamInterface<StartCheckCase> {};

// The first row has both checks failing and expects the session text, not the model text. That is
// what proves the session is checked first.
TEST_P(EnrollmentStartChecksTest, OpeningChecksTheSessionFirstThenThePipeline) {
    const StartCheckCase& c = GetParam();
    if (c.sessionOpen) openSession();
    if (!c.hasPipeline) host->setPipeline(nullptr);

    EnrollmentView& window = openWindow();
    // Every row expects exactly one scan cancellation on opening, whether or not the checks pass.
    EXPECT_EQ(host->cancelScanCalls, 1);
    EXPECT_EQ(window.controller()->phase().get(), Phase::intro);
    // A failed check still leaves a task behind, but that task has already finished and the camera
    // was never started.
    if (c.errorLine) {
        EXPECT_EQ(window.errorText(), q(c.errorLine));
        EXPECT_FALSE(camera->isRunning().get()) << "the camera stays off";
        EXPECT_FALSE(window.controller()->running().get());
        ASSERT_TRUE(window.task());
        EXPECT_TRUE(window.task()->isFinished());
    } else {
        EXPECT_EQ(window.errorText(), QString());
        EXPECT_TRUE(enrollmentHoldsTheCamera(*camera)) << "the camera runs behind the intro";
        EXPECT_TRUE(window.controller()->running().get());
        ASSERT_TRUE(window.task());
        EXPECT_FALSE(window.task()->isFinished());
    }
}

// The name field becomes the test's suffix, so it has to stay a valid identifier for gtest.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnrollmentStartChecksTest,
    ::testing::Values(StartCheckCase{"closedWithoutPipeline", false, false, "먼저 메뉴에서 인증해 세션을 열어 주세요."},
                      StartCheckCase{"closed", false, true, "먼저 메뉴에서 인증해 세션을 열어 주세요."},
                      StartCheckCase{"noPipeline", true, false, "얼굴 인식 모델을 불러오지 못했습니다."},
                      StartCheckCase{"ready", true, true, nullptr}),
    [](const ::testing::TestParamInfo<StartCheckCase>& info) { return std::string(info.param.name); });

// Checks order rather than end state: the subscription records the cancel count at each
// owner-token change.
TEST_F(EnrollmentWindowTest, OpeningCancelsTheScanBeforeTheEnrollmentClaimsTheCamera) {
    openSession();
    // A test scan holds the camera when the window opens.
    spawn(camera->start(7));
    settle();
    ASSERT_EQ(camera->ownerToken().get(), 7);
    int cancelsWhileTheScanHeldIt = -1;
    // By the last token change, which is the enrollment's claim, the count must already be 1. The
    // initial -1 would remain if the token never changed.
    Subscription watch = camera->ownerToken().subscribe([&] { cancelsWhileTheScanHeldIt = host->cancelScanCalls; });

    openWindow();
    EXPECT_EQ(cancelsWhileTheScanHeldIt, 1) << "the scan was cancelled before the enrollment's claim";
    EXPECT_TRUE(enrollmentHoldsTheCamera(*camera));
}

// isEnrolling records every notification in order, so the vector shows both the values and their
// sequence.
TEST_F(EnrollmentWindowTest, TheHostHearsEnrollingWhileTheWindowIsOnScreen) {
    openSession();
    EnrollmentView& window = openWindow();
    EXPECT_EQ(host->isEnrolling, std::vector<bool>{true});
    // The task handle is copied while the window still runs, so its cancelled and finished states
    // can be checked after hiding.
    const TaskHandle task = *window.task();

    window.hide();
    settle();
    EXPECT_EQ(host->isEnrolling, (std::vector<bool>{true, false}));
    EXPECT_FALSE(camera->isRunning().get()) << "leaving the screen releases the camera";
    EXPECT_FALSE(window.controller()->running().get());
    EXPECT_TRUE(task.isCancelled());
    EXPECT_TRUE(task.isFinished());
    // Hiding stops the enrollment but is not a dismissal.
    EXPECT_EQ(dismissed, 0);

    // Each appearance runs the checks again: now the session is closed.
    SecureCredentialManager::resetForTesting();
    // With the credentials reset and the session refreshed, the next appearance finds the session
    // closed.
    session->refresh();
    window.show();
    settle();
    EXPECT_EQ(host->isEnrolling, (std::vector<bool>{true, false, true}));
    // One cancellation per appearance, so the second show brings the count to 2.
    EXPECT_EQ(host->cancelScanCalls, 2);
    EXPECT_EQ(window.errorText(), q(EnrollmentView::sessionClosedText));
    EXPECT_FALSE(camera->isRunning().get());
}

// view.reset() destroys the shown window. The host must hear false and the camera must stop, just
// as when the window is hidden.
TEST_F(EnrollmentWindowTest, DestroyingAShownWindowStopsTheEnrollment) {
    openSession();
    openWindow();
    ASSERT_TRUE(camera->isRunning().get());
    view.reset();
    settle();
    EXPECT_EQ(host->isEnrolling, (std::vector<bool>{true, false}));
    EXPECT_FALSE(camera->isRunning().get());
}

// No session is opened, so the start checks fail on opening and the camera never runs.
TEST_F(EnrollmentWindowTest, StartMovesToPositioningEvenWithTheSessionClosed) {
    EnrollmentView& window = openWindow();
    ASSERT_EQ(window.errorText(), q(EnrollmentView::sessionClosedText));
    window.button(q("시작하기"))->click();
    EXPECT_EQ(window.controller()->phase().get(), Phase::positioning);
    EXPECT_EQ(window.promptText(), q("프레임 안에 얼굴을 맞춰 주세요"));
    runtime.ui.advance(EnrollmentView::phaseAnimationDuration);
    // The preview has no frames, but its shape still becomes visible once the transition has
    // played.
    EXPECT_TRUE(window.cameraPreview().isVisibleTo(&window)) << "the picture's shape shows, black";
    // No frame is ever analysed: the camera is off.
    runtime.ui.advance(2s);
    // Running all background work flushes any analysis that might have been queued, so a zero
    // count is conclusive.
    runtime.background.runAll();
    EXPECT_EQ(faceAnalyzer.detectCalls(), 0);
    EXPECT_FALSE(camera->isRunning().get());
    // A second start does nothing.
    window.start();
    EXPECT_EQ(window.controller()->phase().get(), Phase::positioning);
}

// Return activates the default button, which is "시작하기" in the intro.
TEST_F(EnrollmentWindowTest, ReturnPressesTheProminentButton) {
    openSession();
    EnrollmentView& window = openWindow();
    pressKey(window, Qt::Key_Return);
    EXPECT_EQ(window.controller()->phase().get(), Phase::positioning);
    EXPECT_EQ(window.defaultButton(), nullptr);  // positioning has none
    // Positioning has no default button, so keypad Enter changes nothing and dismisses nothing.
    pressKey(window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(window.controller()->phase().get(), Phase::positioning);
    EXPECT_EQ(dismissed, 0);
}

TEST_F(EnrollmentWindowTest, CancelStopsTheCameraAndDismisses) {
    openSession();
    EnrollmentView& window = openWindow();
    window.button(q("시작하기"))->click();
    // Cancel is tried in both running phases. The dismissed count grows to 1, then 2, because the
    // fixture's dismiss leaves the window in place.
    for (const Phase phase : {Phase::positioning, Phase::scanning}) {
        if (phase == Phase::scanning) scanSamples(1);
        ASSERT_EQ(window.controller()->phase().get(), phase);
        ASSERT_TRUE(window.controller()->running().get());
        window.button(q("취소"))->click();
        EXPECT_FALSE(window.controller()->running().get());
        EXPECT_FALSE(camera->isRunning().get());
        EXPECT_EQ(dismissed, phase == Phase::positioning ? 1 : 2);
        // The test's dismiss leaves the window open; restart the loop as a new opening would.
        window.hide();
        window.show();
        settle();
        // After hiding and showing, the window is back in the intro. Only the first iteration
        // needs start() again to reach positioning; the second iteration ends the loop.
        if (phase == Phase::positioning) window.start();
    }
}

// scanSamples(0) moves into scanning without adding a sample, so the per-pass count starts at 0.
TEST_F(EnrollmentWindowTest, ThePartialCircleButtonWaitsForTheFourthSampleOfEachPass) {
    openSession();
    EnrollmentView& window = openWindow();
    window.start();
    scanSamples(0);
    QPushButton* partial = window.button(q("접근성 옵션: 부분 원으로 설정"));
    ASSERT_NE(partial, nullptr);
    for (int pass = 1; pass <= 2; ++pass) {
        for (int samples = 1; samples <= 4; ++samples) {
            scanSamples(1);
            ASSERT_EQ(window.controller()->passSampleCount().get(), samples);
            // The partial-circle button is disabled for samples 1 to 3 and enabled from the fourth
            // sample on, in both passes.
            EXPECT_EQ(partial->isEnabled(), samples >= 4) << "pass " << pass << ", " << samples << " samples";
        }
        partial->click();
        EXPECT_EQ(window.controller()->phase().get(), pass == 1 ? Phase::firstPassComplete : Phase::done);
        // Once the pass ends, the phase is no longer scanning and the button is disabled again.
        EXPECT_FALSE(partial->isEnabled()) << "only while scanning";
        if (pass == 1) {
            window.button(q("계속"))->click();
            scanSamples(0);
            // Back in scanning for pass two, the count restarts, so the button is disabled until
            // that pass's fourth sample.
            EXPECT_FALSE(partial->isEnabled());
        }
    }
}

struct PhaseCase {
    EnrollmentController::Phase phase;
    const char* prompt;
    const char* hint;
    std::vector<const char*> buttons;
    const char* prominent;  // nullptr: none
};

TEST_F(EnrollmentWindowTest, EachPhaseShowsItsTextsAndButtons) {
    openSession();
    EnrollmentView& window = openWindow();
    // The two scanning rows differ by pass: the second pass has its own prompt and hint. Phases
    // without a hint expect a single space.
    const std::vector<PhaseCase> cases = {
        {Phase::intro, "얼굴 등록 방법", EnrollmentController::introHint, {"시작하기"}, "시작하기"},
        {Phase::positioning, "프레임 안에 얼굴을 맞춰 주세요", " ", {"취소"}, nullptr},
        {Phase::scanning, "고개를 천천히 돌려 원을 채워 주세요", " ", {"접근성 옵션: 부분 원으로 설정", "취소"}, nullptr},
        {Phase::firstPassComplete, "첫 번째 스캔 완료", " ", {"다시 스캔하기", "계속"}, "계속"},
        {Phase::scanning, "한 번 더, 고개를 천천히 돌려 주세요", "안경을 쓰거나 벗은 모습이 있다면 지금 바꿔도 좋아요",
         {"접근성 옵션: 부분 원으로 설정", "취소"}, nullptr},
        {Phase::done, "얼굴 등록 완료", "완료를 누르면 저장됩니다.", {"다시 스캔하기", "완료"}, "완료"},
    };
    // walkTo(i) performs the step that leads from row i-1 to row i. Row 0 is the intro the window
    // opened in, so the default case does nothing.
    const auto walkTo = [&](std::size_t index) {
        switch (index) {
        case 1: window.button(q("시작하기"))->click(); break;
        case 2: scanSamples(0); break;
        case 3: completePass(); break;
        case 4: window.button(q("계속"))->click(); scanSamples(0); break;
        case 5: completePass(); break;
        default: break;
        }
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        walkTo(i);
        const PhaseCase& c = cases[i];
        // The prompt names the row in failure output. This matters because the phase alone cannot
        // tell the two scanning rows apart.
        SCOPED_TRACE(c.prompt);
        ASSERT_EQ(window.controller()->phase().get(), c.phase);
        EXPECT_EQ(window.promptText(), q(c.prompt));
        EXPECT_EQ(window.hintText(), q(c.hint));
        for (const char* text : c.buttons) EXPECT_NE(window.button(q(text)), nullptr) << text;
        // Each of these five buttons must be present exactly when the row lists it. The
        // partial-circle button is only checked for presence, in the loop above.
        for (const char* other : {"시작하기", "취소", "계속", "완료", "다시 스캔하기"}) {
            const bool expected = std::find_if(c.buttons.begin(), c.buttons.end(), [&](const char* shown) {
                                      return std::string_view(shown) == other;
                                  }) != c.buttons.end();
            EXPECT_EQ(window.button(q(other)) != nullptr, expected) << other;
        }
        if (c.prominent) {
            ASSERT_NE(window.defaultButton(), nullptr);
            EXPECT_EQ(window.defaultButton()->text(), q(c.prominent));
        } else {
            EXPECT_EQ(window.defaultButton(), nullptr);
        }
        // The transition is played out before the visibility checks, because the ring and the
        // preview change as it plays.
        runtime.ui.advance(EnrollmentView::phaseAnimationDuration);
        // The ring shows only while scanning; the preview shows in every phase except the intro.
        EXPECT_EQ(window.poseRing().isVisibleTo(&window), c.phase == Phase::scanning);
        EXPECT_TRUE(window.cameraPreview().isVisibleTo(&window) == (c.phase != Phase::intro));
    }
}

// Rescan is tried from both pauses, after the first pass and at done. Each returns to positioning
// with the passes restarted.
TEST_F(EnrollmentWindowTest, RescanStartsThePassesAgainFromEitherPause) {
    openSession();
    EnrollmentView& window = openWindow();
    window.start();
    completePass();
    ASSERT_EQ(window.controller()->phase().get(), Phase::firstPassComplete);
    window.button(q("다시 스캔하기"))->click();
    EXPECT_EQ(window.controller()->phase().get(), Phase::positioning);
    EXPECT_EQ(window.controller()->pass().get(), 1);

    completePass();
    window.button(q("계속"))->click();
    completePass();
    ASSERT_EQ(window.controller()->phase().get(), Phase::done);
    window.button(q("다시 스캔하기"))->click();
    EXPECT_EQ(window.controller()->phase().get(), Phase::positioning);
    // From done, rescanning also drops every sample collected so far.
    EXPECT_TRUE(window.controller()->samples().get().empty());
}

TEST_F(EnrollmentWindowTest, FinishStoresTheFaceStopsAndDismisses) {
    openSession();
    EnrollmentView& window = openWindow();
    window.start();
    completePass();
    window.button(q("계속"))->click();
    completePass();
    ASSERT_TRUE(window.controller()->running().get());

    pressKey(window, Qt::Key_Return);  // Return is "완료" here
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(window.controller()->running().get());
    EXPECT_FALSE(camera->isRunning().get());
    const std::vector<FaceIdentity>& stored = FaceEnrollmentStore::shared()->identities().get();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "나");
    EXPECT_EQ(stored[0].samples.size(), 8u);
}

// The pipeline is removed only after both passes, so the failure happens at the commit itself.
TEST_F(EnrollmentWindowTest, AFailedFinishShowsTheErrorAndStaysInDone) {
    openSession();
    EnrollmentView& window = openWindow();
    window.start();
    completePass();
    window.button(q("계속"))->click();
    completePass();
    host->setPipeline(nullptr);  // the model went away meanwhile

    window.button(q("완료"))->click();
    EXPECT_EQ(dismissed, 0);
    EXPECT_EQ(window.controller()->phase().get(), Phase::done);
    EXPECT_EQ(window.errorText(), q(EnrollmentController::noModelText));
    // The failed commit dismisses nothing, keeps the phase at done, shows the model error and
    // stores no identity.
    EXPECT_TRUE(window.controller()->running().get()) << "the window stays open with the camera";
    EXPECT_TRUE(FaceEnrollmentStore::shared()->identities().get().empty());
}

// The caption follows setAddsEnvironment without reopening the window. It hides once start()
// leaves the intro and returns when reset() goes back to it.
TEST_F(EnrollmentWindowTest, TheAddEnvironmentCaptionShowsOnlyInTheIntro) {
    openSession();
    EnrollmentView& window = openWindow();
    EXPECT_EQ(window.captionText(), QString());
    host->setAddsEnvironment(true);
    EXPECT_EQ(window.captionText(), q(EnrollmentView::addsEnvironmentText));
    window.start();
    EXPECT_EQ(window.captionText(), QString());
    window.controller()->reset();
    EXPECT_EQ(window.captionText(), q(EnrollmentView::addsEnvironmentText));
}

TEST_F(EnrollmentWindowTest, AnAddedEnvironmentIsStoredBesideTheFirstFace) {
    openSession();
    host->setAddsEnvironment(true);
    EnrollmentView& window = openWindow();
    window.start();
    completePass();
    window.button(q("계속"))->click();
    completePass();
    // finish() is called directly instead of through the "완료" button; it stores the environment
    // and dismisses just the same.
    window.finish();
    ASSERT_EQ(dismissed, 1);
    const std::vector<FaceIdentity>& stored = FaceEnrollmentStore::shared()->identities().get();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_NE(stored[0].name, "나") << "an environment gets a name of its own";
}

// The corner radius is checked at positioning, at the start of the transition, midway through it
// and at its end.
TEST_F(EnrollmentWindowTest, ThePictureReshapesFromRoundedSquareToCircleOverTheTransition) {
    openSession();
    EnrollmentView& window = openWindow();
    window.start();
    runtime.ui.advance(400ms);
    CameraPreview& preview = window.cameraPreview();
    EXPECT_EQ(preview.cornerRadius(), 28);

    scanSamples(0);  // to scanning; the transition starts now
    // The transition runs on virtual UI time, so the radius cannot move until time is advanced.
    EXPECT_EQ(preview.cornerRadius(), 28);
    runtime.ui.advance(175ms);
    EXPECT_GT(preview.cornerRadius(), 60);
    // Halfway through, the radius lies between the two ends; the bounds of 60 and 110 allow for an
    // eased curve rather than only the linear value of 84.
    EXPECT_LT(preview.cornerRadius(), 110);
    runtime.ui.advance(180ms);
    // 140 is half the 280 side of the preview square, so at the end the rounded square has become
    // a circle.
    EXPECT_EQ(preview.cornerRadius(), 140);
}

TEST_F(EnrollmentWindowTest, TheRingShowsTheControllersTicks) {
    openSession();
    EnrollmentView& window = openWindow();
    window.start();
    // A turned head fills ticks on one side only.
    scanSamples(2, -0.12);  // the head turned to one side fills ticks there
    const std::set<int>& ticks = window.controller()->filledTicks().get();
    ASSERT_FALSE(ticks.empty());
    // The ring shows exactly the controller's set of filled ticks, out of 64 in all.
    EXPECT_EQ(window.poseRing().filledTicks(), ticks);
    EXPECT_EQ(window.poseRing().tickCount(), 64);
}

}  // namespace
}  // namespace orvanta::testing
